/*
 * Tests how parsing one rule line turns "build" comparisons into a valid or an "InvalidBuild"
 * rule, pads the fields to the number each kind allows, and takes the "skipcount" entry out of a
 * parameter field. Each case goes through classifyRuleLine and then parseRule, and the resulting
 * kind, fields, given field count and skip count are checked. Entries that are consumed are
 * removed from the field text, while every other entry stays in its order.
 */
#include "rules/build_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/rule_line.h"
#include "rules/rule_parser.h"

namespace kv::rules {
namespace {

// Classifies the line and parses it with default options.
ParsedRule parse(const std::string& text) { return parseRule(classifyRuleLine(text), {}); }

// The cases fix the compared build date at 20090310: "=" and the ">=" and "<=" forms hold around
// it, and a failed comparison turns the kind into "InvalidBuild".
TEST(BuildChecks, CompareWithTheBuildDate) {
  struct Case {
    std::string entry;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"build=20090310", true},  {"build=20090311", false},  {"build!=20090310", false},
      {"build!=20080101", true}, {"build>=20100101", false}, {"build>=20090310", true},
      {"build>=20080101", true}, {"build<=20080101", false}, {"build<=20090310", true},
      {"build<=20100101", true}, {"Build=19990101", true},  // names are case-sensitive
  };
  for (const auto& c : cases) {
    const ParsedRule rule = parse("File:<$FILE_PROG>,x.exe," + c.entry);
    EXPECT_EQ(rule.kind, c.valid ? "File" : "InvalidBuild") << c.entry;
  }
}

// A build entry that holds is removed from the quoted field, and the remaining entries are joined
// again with commas.
TEST(BuildChecks, RemoveTheirEntriesAndKeepTheRest) {
  const ParsedRule rule = parse("File:<$FILE_PROG>,x.exe,\"size[file]>=10,build>=20080101,md5=AB\"");
  EXPECT_EQ(rule.kind, "File");
  EXPECT_EQ(rule.fields.at(2), "size[file]>=10,md5=AB");
}

// The four given RegyKey fields are padded to six, while givenFieldCount keeps the four; a kind
// the parser does not list keeps just its own fields.
TEST(BuildChecks, PadFieldsToTheKindsMaximum) {
  const ParsedRule rule = parse("RegyKey:tag,HKEY_LOCAL_MACHINE,Software,Bad");
  EXPECT_EQ(rule.fields.size(), 6u);
  EXPECT_EQ(rule.givenFieldCount, 4);
  EXPECT_EQ(parse("Unlisted:a").fields.size(), 1u);
}

// The first skipcount of the field wins and every skipcount entry is removed. Without quotes the
// commas make separate fields, so only the first is read; a non-numeric count gives 0, and entries
// of other keywords stay.
TEST(SkipCount, TheFirstEntryOfTheFieldWins) {
  struct Case {
    std::string line;
    int skipCount;
    std::string remaining;
  };
  const std::vector<Case> cases = {
      {"NoOp:skipcount=2", 2, ""},
      {"NoOp:\"skipcount=3,skipcount=5\"", 3, ""},
      {"NoOp:skipcount=3,skipcount=5", 3, ""},  // two fields: only the first is a parameter list
      {"NoOp:\"filename=a.exe,skipcount=4,md5=AB\"", 4, "filename=a.exe,md5=AB"},
      {"NoOp:skipcount=many", 0, ""},
      {"NoOp:setenv=X:1", 0, "setenv=X:1"},
      {"File:tag,x.exe,skipcount=1", 1, ""},
  };
  for (const auto& c : cases) {
    const ParsedRule rule = parse(c.line);
    EXPECT_EQ(rule.skipCount, c.skipCount) << c.line;
    EXPECT_EQ(rule.fields.at(rule.kind == "NoOp" ? 0 : 2), c.remaining) << c.line;
  }
}

// For RegyKey the count comes from field 5 and field 4 is left as written, so "skipcount=7" there
// is neither read nor removed.
TEST(SkipCount, IsTakenFromTheFileParametersOfRegistryKinds) {
  // RegyKey: registry parameters in field 4, file parameters in field 5.
  const ParsedRule rule = parse("RegyKey:t,HKEY_LOCAL_MACHINE,Software,Bad,skipcount=7,skipcount=2");
  EXPECT_EQ(rule.skipCount, 2);
  EXPECT_EQ(rule.fields.at(4), "skipcount=7");
}

}  // namespace
}  // namespace kv::rules
