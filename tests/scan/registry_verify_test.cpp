// The verify test of the registry kinds, through RegyValue rules over the
// "regrules" installation: Ann's key Software\Kolvtest\Verify holds values
// of every type the test knows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/comma_text.h"
#include "scan/rule_scan_fixture.h"
#include "scan/verify_test.h"

namespace kv::scan {
namespace {

constexpr const char* kVerifyKey = "RegyValue:t,HKCU,\\Software\\Kolvtest\\Verify,Str,";

class VerifyTest : public test::RegrulesSuite {};

TEST_F(VerifyTest, VerifyDataDecidesEachHit) {
  struct Case {
    std::string verify;
    bool hit;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"Str", false},  // no "="
      {"Str=C:\\Evil\\evil.exe", true},
      {"str=c:\\evil\\EVIL.EXE", true},
      {"Str=*evil*", true},
      {"Str=*good*", false},
      {"Str=", false},  // empty data asks for an empty string
      {"Empty=", true},
      {"Exp=%SystemRoot%\\*", true},  // expandable strings are strings, unexpanded
      {"Multi=*", false},             // multi-strings are not
      {"Str=<substr>EVIL\\EVIL", true},
      {"Str=<bool>good OR evil.exe", true},
      {"Str=<regexpr>^c:\\\\evil\\\\[a-z]+\\.exe$", true},
      // DWORDs
      {"Num=dword:5", true},
      {"Num=W=5", true},
      {"Num=dword:6", false},
      {"Num=dword:five", false},
      {"Num=5", false},  // a DWORD is no string
      {"Str=dword:5", false},
      // binary: the first four bytes; one byte reads as if padded
      {"Bin=B=5", true},
      {"Byte=B=5", true},
      {"Num=B=5", true},
      {"Bin=B=6", false},
      {"Str=B=5", false},
      // existence and negation
      {"Num=exists:", true},
      {"Missing=exists:", false},
      {"!Missing=exists:", true},
      {"Missing!=exists:", true},
      {"!Str=*evil*", false},
      // values of subkeys: relative, from the hive's root, and as a pattern
      {"Sub\\Inner=deep", true},
      {"Sub\\Inner=shallow", false},
      {"\\Software\\Kolvtest\\Verify\\Sub\\Inner=deep", true},
      {"<regexpr>Sub\\\\In+er=deep", true},
      {"!NoSuchSub\\Inner=deep", false},  // an unreadable key fails, negated or not
      // value name patterns: the first value that passes ends the search
      {"S*=*evil*", true},
      {"N*=dword:5", true},
      {"N*=dword:4", false},
      {"<regexpr>^C.unt$=dword:4", true},
  };
  for (const auto& c : cases) {
    const auto found = scan.runRule(kVerifyKey + rules::quoteField(c.verify));
    EXPECT_EQ(found.size(), c.hit ? 1u : 0u) << c.verify;
  }
  EXPECT_TRUE(scan.notes.empty());
  EXPECT_TRUE(scan.lineErrors.empty());
}

TEST_F(VerifyTest, RecordsWhatItTested) {
  const auto found = scan.runRule(kVerifyKey + std::string("\"N*=dword:5\""));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->InfoValue("VerifyValueBak"), "N*=dword:5");
  EXPECT_EQ(found[0]->InfoValue("VerifyValue"), "Num");
  EXPECT_EQ(found[0]->InfoValue("VerifyData"), "dword:5");
}

TEST_F(VerifyTest, DataWithMultiPlaceholdersPassesWhenAnyExpansionMatches) {
  scan.tables.addMulti("<$PROFILE>", "C:\\Users\\Ann");
  scan.tables.addMulti("<$PROFILE>", "C:\\Evil");
  EXPECT_EQ(scan.runRule(kVerifyKey + std::string("\"Str=<$PROFILE>\\evil.exe\"")).size(), 1u);
  EXPECT_TRUE(scan.runRule(kVerifyKey + std::string("\"Str=<$PROFILE>\\good.exe\"")).empty());
  // A placeholder without values leaves nothing to match.
  scan.tables.addMultiName("<$NOWHERE>");
  EXPECT_TRUE(scan.runRule(kVerifyKey + std::string("\"Str=*<$NOWHERE>*\"")).empty());
}

TEST_F(VerifyTest, CapturesOfAHitFeedTheNextRules) {
  const auto found = scan.run({
      ":: Test",
      kVerifyKey + std::string("\"Str=<regexpr>\\\\([a-z]+)\\.exe$\""),
      // Matches names on its way but adds nothing: the captures stay those
      // of the rule before.
      "RegyValue:t,HKCU,\\Software\\Kolvtest\\Verify,\"<regexpr>^(Num)$\",Num=dword:6",
      kVerifyKey + std::string("\"Str=*\\<$REGMATCH1>.exe\""),
  });
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1]->InfoValue("VerifyData"), "*\\evil.exe");
  EXPECT_EQ(scan.captures(), (std::vector<std::string>{"\\evil.exe", "evil"}));
}

TEST_F(VerifyTest, PassingValueRefreshesTheCaptures) {
  // Name and data are matched again, name first, so the data's groups win.
  const auto found = scan.runRule(kVerifyKey + std::string("\"<regexpr>^(S)tr$=<regexpr>(E)vil\\.exe\""));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(scan.captures(), (std::vector<std::string>{"evil.exe", "e"}));
}

TEST_F(VerifyTest, BrokenRegularExpressionIsNotedAndMatchesNothing) {
  EXPECT_TRUE(scan.runRule(kVerifyKey + std::string("\"Str=<regexpr>(unclosed\"")).empty());
  ASSERT_EQ(scan.notes.size(), 1u);
  EXPECT_NE(scan.notes[0].find("(unclosed"), std::string::npos);
}

TEST(VerifyText, SplitsNegationSubkeyPathNameAndData) {
  struct Case {
    std::string text;
    VerifyCondition condition;
  };
  const std::vector<Case> cases = {
      {"Name=data", {.valueName = "Name", .data = "data"}},
      {"!Name=", {.negate = true, .valueName = "Name"}},
      {"Name!=a=b", {.negate = true, .valueName = "Name", .data = "a=b"}},
      {"A\\B\\Name=x", {.subPath = "A\\B\\", .valueName = "Name", .data = "x"}},
      {"\\A\\Name=x", {.subPath = "\\A\\", .valueName = "Name", .data = "x"}},
      {"N*=x", {.valueName = "N*", .namePattern = true, .data = "x"}},
      {"<wc>A\\N?=x", {.subPath = "A\\", .valueName = "<wc>N?", .namePattern = true, .data = "x"}},
      // In a regular expression a single backslash escapes; a doubled one separates.
      {"<regexpr>A\\\\B\\\\N\\d=x",
       {.subPath = "A\\B\\", .valueName = "<regexpr>N\\d", .namePattern = true, .data = "x"}},
      {"<regexpr>N\\d=x", {.valueName = "<regexpr>N\\d", .namePattern = true, .data = "x"}},
  };
  for (const auto& c : cases) {
    const auto condition = parseVerifyText(c.text);
    ASSERT_TRUE(condition) << c.text;
    EXPECT_EQ(condition->negate, c.condition.negate) << c.text;
    EXPECT_EQ(condition->subPath, c.condition.subPath) << c.text;
    EXPECT_EQ(condition->valueName, c.condition.valueName) << c.text;
    EXPECT_EQ(condition->namePattern, c.condition.namePattern) << c.text;
    EXPECT_EQ(condition->data, c.condition.data) << c.text;
  }
  EXPECT_FALSE(parseVerifyText("Name"));
}

}  // namespace
}  // namespace kv::scan
