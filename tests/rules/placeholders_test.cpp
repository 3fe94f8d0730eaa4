/*
 * Checks the two passes that fill placeholders in rule text. replaceRegMatches puts scan captures
 * in place of <$REGMATCHn> for n from 0 to 10, and replaceEnvironment puts looked-up variables in
 * place of <$ENV(name)>. Two tests go through parseRule to show that captures and the environment
 * reach a parsed rule via RuleParseInputs. They also show that the environment callback runs only
 * when a line holds an ENV placeholder. A long-line test shows that both passes keep each
 * replacement in its own place over thousands of occurrences.
 */
#include "rules/rule_placeholders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "rules/rule_line.h"
#include "rules/rule_parser.h"

namespace kv::rules {
namespace {

TEST(RegMatch, PutsCapturesZeroToTenIn) {
  // Twelve captures, so index 11 exists yet its placeholder still stays as text: the limit is the
  // placeholder range, not the number of captures.
  const std::vector<std::string> captures = {"c0", "c1", "c2", "c3", "c4",  "c5",
                                             "c6", "c7", "c8", "c9", "c10", "c11"};
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"<$REGMATCH0>", "c0"},           {"a<$REGMATCH1>b<$REGMATCH1>", "ac1bc1"},
      {"<$REGMATCH10>", "c10"},         {"<$REGMATCH11>", "<$REGMATCH11>"},  // only 0 to 10 are placeholders
      {"<$regmatch1>", "<$regmatch1>"},                                      // case-sensitive
      {"<$REGMATCH1", "<$REGMATCH1"},
  };
  for (const auto& c : cases) EXPECT_EQ(replaceRegMatches(c.text, captures), c.expected) << c.text;
  // An index past the end of the captures gives an empty string: with one capture given,
  // <$REGMATCH2> vanishes.
  EXPECT_EQ(replaceRegMatches("x<$REGMATCH2>y", {"only"}), "xy");
  // A capture comes from the scanned disk and is taken as it is.
  EXPECT_EQ(replaceRegMatches("<$REGMATCH0>-<$REGMATCH1>", {"<$REGMATCH1>", "one"}), "<$REGMATCH1>-one");
}

TEST(RegMatch, UsesTheCapturesOfTheScanWhenParsing) {
  const std::vector<std::string> captures = {"whole", "BadValue"};
  RuleParseInputs inputs;
  // The inputs hold a pointer to the captures, so the vector must outlive the parse.
  inputs.captures = &captures;
  const ParsedRule rule =
      parseRule(classifyRuleLine("RegyValue:t,HKEY_CURRENT_USER,Run,<$REGMATCH1>"), inputs);
  // Field 3, counted from zero, held <$REGMATCH1> and now holds capture 1.
  EXPECT_EQ(rule.fields.at(3), "BadValue");
}

TEST(Environment, ReplacesVariablesAndDropsUnclosedOpenings) {
  // Lines split at CRLF or LF. X=1 wins over the later x=shadowed because names match without
  // regard to case and the first entry is kept. EMPTY maps to an empty value.
  const EnvironmentLookup lookup = environmentFromText("X=1\r\nPath=C:\\bin\nx=shadowed\nEMPTY=\n");
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"<$ENV(X)>", "1"},
      {"a<$ENV(path)>b", "aC:\\binb"},  // names without regard to case
      {"<$ENV(UNSET)>", ""},
      {"<$ENV(EMPTY)>", ""},
      {"<$ENV(X)><$ENV(X)>", "11"},
      {"<$ENV(X", "X"},
      {"<$ENV(<$ENV(X)>", ""},  // one closing serves the first opening: name "<$ENV(X"
      {"no placeholder", "no placeholder"},
  };
  for (const auto& c : cases) EXPECT_EQ(replaceEnvironment(c.text, lookup), c.expected) << c.text;
  // A value that itself holds a placeholder is put in once and not expanded again, so a variable
  // that names itself cannot loop.
  const EnvironmentLookup hostile = environmentFromText("LOOP=<$ENV(LOOP)>");
  EXPECT_EQ(replaceEnvironment("<$ENV(LOOP)>", hostile), "<$ENV(LOOP)>");
}

// Thousands of placeholders in one line, each put in its own place, and
// thousands of openings nothing closes, each dropped.
TEST(RulePlaceholders, ALongLineWithManyPlaceholdersExpandsInPlace) {
  const EnvironmentLookup lookup = environmentFromText("TEMP=C:\\Temp");
  std::string line, expected, unclosed;
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    line += "<$REGMATCH1>" + n + "<$ENV(TEMP)><$REGMATCH10><$REGMATCH11>;";
    expected += "one" + n + "C:\\Temp<$REGMATCH11>;";
    unclosed += "<$ENV(" + n;
  }
  // Eleven captures cover indices 0 to 10, all empty except 1, so <$REGMATCH10> disappears and
  // <$REGMATCH11> stays as text.
  std::vector<std::string> captures(11, "");
  captures[1] = "one";
  // REGMATCH runs first, then ENV; EXPECT_TRUE with == keeps gtest from printing the huge strings
  // on failure.
  EXPECT_TRUE(replaceEnvironment(replaceRegMatches(line, captures), lookup) == expected);
  std::string digits;
  for (int i = 0; i < 20000; ++i) digits += std::to_string(i);
  // Each unclosed "<$ENV(" is dropped, leaving only the numbers joined end to end.
  EXPECT_TRUE(replaceEnvironment(unclosed, lookup) == digits);
}

TEST(Environment, IsAskedForOnlyWhenALineNeedsIt) {
  int asked = 0;
  RuleParseInputs inputs;
  // The environment is given as a callback, and the counter shows how often parsing calls it.
  inputs.environment = [&asked] {
    ++asked;
    return environmentFromText("NAME=value");
  };
  EXPECT_EQ(parseRule(classifyRuleLine("File:t,plain.exe"), inputs).fields.at(1), "plain.exe");
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(parseRule(classifyRuleLine("File:t,<$ENV(NAME)>.exe"), inputs).fields.at(1), "value.exe");
  EXPECT_EQ(asked, 1);

  RuleParseInputs notOffered;
  // A default EnvironmentLookup leaves the placeholder as written, unlike an unset name in a
  // filled lookup, which gives an empty string.
  notOffered.environment = [] { return EnvironmentLookup{}; };
  EXPECT_EQ(parseRule(classifyRuleLine("File:t,<$ENV(NAME)>"), notOffered).fields.at(1), "<$ENV(NAME)>");
}

}  // namespace
}  // namespace kv::rules
