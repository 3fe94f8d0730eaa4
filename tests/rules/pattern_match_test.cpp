/*
 * Tests matchPattern and PatternMatcher, which match a subject against a pattern. A leading tag
 * such as <wc>, <substr>, <bm>, <bool> or <regexpr> picks the mode; without one, the default mode
 * from MatchOptions applies. Matching ignores case, also beyond ASCII, unless CaseMode::Sensitive
 * is given. A regular-expression match replaces the optional capture list, while misses, errors
 * and other modes leave it as it is. Compiled expressions are cached and shared between threads,
 * and an invalid or runaway expression gives no match plus a message in the error field.
 */
#include "rules/pattern_match.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kv::rules {
namespace {

using Captures = std::vector<std::string>;

struct MatchCase {
  std::string pattern;
  std::string subject;
  MatchMode defaultMode;
  bool matched;
};

// Every case must also report no error, so a pattern that fails to compile cannot pass as an
// ordinary miss.
void expectCases(const std::vector<MatchCase>& cases) {
  for (const auto& c : cases) {
    const MatchOutcome outcome = matchPattern(c.pattern, c.subject, {c.defaultMode});
    EXPECT_EQ(outcome.matched, c.matched) << "pattern: " << c.pattern << "  subject: " << c.subject;
    EXPECT_EQ(outcome.error, "") << "pattern: " << c.pattern;
  }
}

TEST(PatternMatch, WildcardsCoverTheWholeSubject) {
  constexpr auto wc = MatchMode::Wildcard;
  // A wildcard must cover the whole subject, so finding text inside a subject needs a star on each
  // side. A "?" stands for exactly one character.
  expectCases({
      {"", "", wc, true},
      {"", "a", wc, false},  // empty matches only empty
      {"*", "", wc, true},
      {"*", "anything at all", wc, true},
      {"?", "a", wc, true},
      {"?", "", wc, false},
      {"?", "ab", wc, false},
      {"*run*", "Software\\Microsoft\\Windows\\CurrentVersion\\Run", wc, true},  // containment
      {"*run*", "Software\\Microsoft", wc, false},
      {"a*c", "abc", wc, true},
      {"a*c", "abcd", wc, false},
      {"SOFT*", "software", wc, true},        // both sides upper-cased
      {"ÄPFEL*.EXE", "äpfel-setup.exe", wc, true},  // beyond ASCII too
      {"<wc>*.exe", "Setup.EXE", MatchMode::Exact, true},  // the prefix overrides the default
  });
}

TEST(PatternMatch, ExactAndSubstringModes) {
  // In Exact mode a "*" is ordinary text. The substring tags and modes find the pattern anywhere
  // in the subject, ignoring case.
  expectCases({
      {"Run", "run", MatchMode::Exact, true},
      {"Run", "Runner", MatchMode::Exact, false},
      {"*", "x", MatchMode::Exact, false},  // no wildcards in exact mode
      {"", "", MatchMode::Exact, true},
      {"<substr>toolbar", "MyToolBar Helper", MatchMode::Exact, true},
      {"<substr>abc", "ab", MatchMode::Wildcard, false},
      {"bar", "FOOBAR", MatchMode::Substring, true},
      {"<bm>ToolBar", "my toolbar helper", MatchMode::Wildcard, true},
      {"<bm>zzz", "my toolbar helper", MatchMode::Wildcard, false},
      {"ÜBER", "drüber", MatchMode::FastSubstring, true},
      // A placeholder that expanded to nothing must not match every value.
      {"<substr>", "anything", MatchMode::Wildcard, false},
      {"<bm>", "anything", MatchMode::Wildcard, false},
      {"<substr>", "", MatchMode::Wildcard, false},
  });
}

TEST(PatternMatch, BooleanExpressionsRunLeftToRight) {
  constexpr auto wc = MatchMode::Wildcard;
  // Each term is searched as a substring. A term with no operator is joined by OR, NOT negates the
  // term after it, and terms are combined strictly left to right. For "adware only" this gives
  // false or false or false or not true, which is false.
  const std::string example = "<bool>\"search bar\" OR toolbar NOT adware";
  expectCases({
      // ((false or "search bar") or "toolbar") or not "adware"
      {example, "The Search Bar", wc, true},
      {example, "toolbar adware", wc, true},
      {example, "clean", wc, true},
      {example, "adware only", wc, false},
      {"<bool>foo AND bar", "bar foo", wc, true},
      {"<bool>foo AND bar", "foo", wc, false},
      {"<bool>foo and bar", "foo", wc, false},  // operators in any case
      {"<bool>a OR b AND c", "a", wc, false},   // no precedence: (a or b) and c
      {"<bool>a OR b AND c", "ac", wc, true},
      {"<bool>AND foo", "foo", wc, true},  // the first term always takes OR
      {"<bool>NOT foo", "bar", wc, true},
      {"<bool>NOT foo", "foo", wc, false},
      {"<bool>foo AND NOT bar", "foo bar", wc, false},
      {"<bool>foo AND NOT bar", "foo", wc, true},
      // Final operators are dropped.
      {"<bool>foo AND", "foo", wc, true},
      {"<bool>foo OR NOT", "foo", wc, true},
      {"<bool>foo NOT", "bar", wc, false},
      {"<bool>\"a b\"", "xa by", wc, true},
      {"<bool>\"a b\"", "a  b", wc, false},
      {"<bool>\"not\"", "cannot", wc, true},  // a quoted operator word is a term
      {"<bool>\"not\"", "x", wc, false},
      {"<bool>\"\" foo", "foo", wc, true},  // empty terms dropped
      {"<bool>", "anything", wc, false},
      {"<bool>  ", "", wc, false},
  });
}

// An empty expression matches anything. An untagged pattern is a regular expression when that is
// the default mode.
TEST(PatternMatch, RegularExpressionsIgnoreCaseUnlessAsked) {
  expectCases({
      {"<regexpr>^run\\d+$", "RUN12", MatchMode::Wildcard, true},
      {"<regexpr>^run\\d+$", "RUN12x", MatchMode::Wildcard, false},
      {"<regexpr>ä", "Ä", MatchMode::Wildcard, true},
      {"<regexpr>", "anything", MatchMode::Wildcard, true},
      {"^a.c$", "abc", MatchMode::RegularExpression, true},
  });
  // Case-sensitive matching applies to every mode, so wildcard and boolean patterns also stop
  // matching a different case.
  const MatchOptions sensitive{MatchMode::Wildcard, rules::CaseMode::Sensitive};
  EXPECT_FALSE(matchPattern("<regexpr>run", "RUN", sensitive).matched);
  EXPECT_TRUE(matchPattern("<regexpr>RUN", "RUN", sensitive).matched);
  EXPECT_FALSE(matchPattern("Soft*", "software", sensitive).matched);
  EXPECT_FALSE(matchPattern("<bool>Foo", "foo", sensitive).matched);
}

TEST(PatternMatch, RegularExpressionMatchReplacesTheCaptures) {
  Captures captures{"from an earlier rule"};
  // The captures are the whole match followed by each group. The expression may match anywhere in
  // the subject, and the earlier contents of the list are dropped.
  EXPECT_TRUE(matchPattern("<regexpr>(\\w+)@(\\w+)", "mail bob@example now", {}, &captures));
  EXPECT_EQ(captures, (Captures{"bob@example", "bob", "example"}));

  // Unset groups still hold their place.
  EXPECT_TRUE(matchPattern("<regexpr>(a)|(b)", "b", {}, &captures));
  EXPECT_EQ(captures, (Captures{"b", "", "b"}));

  // A failed match and matches of other modes leave the list alone.
  EXPECT_FALSE(matchPattern("<regexpr>(z+)", "abc", {}, &captures));
  EXPECT_TRUE(matchPattern("<substr>b", "abc", {}, &captures));
  EXPECT_EQ(captures, (Captures{"b", "", "b"}));
}

TEST(PatternMatch, OneMatcherServesManySubjects) {
  // The match space is reused: each subject's captures are its own, and a
  // miss between two hits leaves the last hit's captures.
  const PatternMatcher matcher("<regexpr>^(\\w+)\\.(exe|dll)$");
  Captures captures;
  EXPECT_TRUE(matcher("Setup.EXE", &captures));
  EXPECT_EQ(captures, (Captures{"Setup.EXE", "Setup", "EXE"}));
  EXPECT_FALSE(matcher("readme.txt", &captures));
  EXPECT_EQ(captures, (Captures{"Setup.EXE", "Setup", "EXE"}));
  EXPECT_TRUE(matcher("a.dll", &captures));
  EXPECT_EQ(captures, (Captures{"a.dll", "a", "dll"}));

  // A PatternMatcher follows the same tag and case rules as matchPattern.
  const PatternMatcher wildcard("<wc>*.TMP");
  EXPECT_TRUE(wildcard("x.tmp"));
  EXPECT_FALSE(wildcard("x.tmp.bak"));
  EXPECT_TRUE(wildcard("Y.Tmp"));

  // The compile error is reported on every call, not only on the first.
  const PatternMatcher broken("<regexpr>Run(unclosed");
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_NE(broken("Run(unclosed").error.find("missing closing parenthesis"), std::string::npos);
}

TEST(PatternMatch, InvalidRegularExpressionIsNoMatchWithItsError) {
  Captures captures{"kept"};
  for (int attempt = 0; attempt < 2; ++attempt) {  // the second comes from the cache
    const MatchOutcome outcome = matchPattern("<regexpr>Run(unclosed", "Run(unclosed", {}, &captures);
    EXPECT_FALSE(outcome.matched);
    // The error names the expression in quotes as well as the cause.
    EXPECT_NE(outcome.error.find("\"Run(unclosed\""), std::string::npos) << outcome.error;
    EXPECT_NE(outcome.error.find("missing closing parenthesis"), std::string::npos) << outcome.error;
  }
  EXPECT_EQ(captures, Captures{"kept"});
}

TEST(PatternMatch, RunawayRegularExpressionGivesUp) {
  Captures captures{"kept"};
  // Sixty-four "a"s followed by a "b" make the nested quantifier backtrack without end, so
  // matching has to stop at a limit and say so.
  const std::string subject = std::string(64, 'a') + "b";
  const MatchOutcome outcome = matchPattern("<regexpr>(a+)+$", subject, {}, &captures);
  EXPECT_FALSE(outcome.matched);
  EXPECT_NE(outcome.error.find("limit"), std::string::npos) << outcome.error;
  // Giving up counts as a failed match, so the captures stay as they were.
  EXPECT_EQ(captures, Captures{"kept"});
}

TEST(PatternMatch, ThreadsShareTheCompiledPatterns) {
  // More distinct patterns than the cache keeps, so it is emptied while the
  // other thread still matches with patterns taken from it.
  const auto work = [](int thread, bool* allRight) {
    for (int i = 0; i < 1500; ++i) {
      const std::string number = std::to_string(i);
      Captures captures;
      // Each thread checks its own captures for every pattern. It also matches one expression that
      // both threads use, so a shared cached entry is used by both threads at once.
      const bool hit = matchPattern("<regexpr>^key(" + number + ")$", "KEY" + number, {}, &captures).matched;
      if (!hit || captures != Captures{"KEY" + number, number} ||
          !matchPattern("<regexpr>^shared\\d$", "shared" + std::to_string(thread)).matched)
        *allRight = false;
    }
  };
  bool firstRight = true;
  bool secondRight = true;
  // Each thread writes only its own flag, and the flags are read only after both joins, so they
  // need no lock.
  std::thread first(work, 1, &firstRight);
  std::thread second(work, 2, &secondRight);
  first.join();
  second.join();
  EXPECT_TRUE(firstRight);
  EXPECT_TRUE(secondRight);
}

}  // namespace
}  // namespace kv::rules
