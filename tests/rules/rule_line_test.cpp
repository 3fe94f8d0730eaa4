/*
 * Checks how classifyRuleLine sorts a rule-file line into a product header, a rule or other text
 * once its leading "## " and "#% " markers and a hexadecimal "0x...:" field are gone. It also
 * checks that stripEncodingPrefixes drops a marker only when text follows it. Each table row is
 * checked for class, name and raw fields.
 */
#include "rules/rule_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::rules {
namespace {

using Class = RuleLine::Class;

// One table row. productOrKind is compared with productName for headers and with kind otherwise,
// so it must be empty for other lines.
struct Case {
  std::string line;
  Class lineClass;
  std::string productOrKind;
  std::string rawFields;
};

TEST(RuleLine, ClassifiesLinesAfterStrippingPrefixes) {
  const std::vector<Case> cases = {
      {":: Bad Toolbar|Shows ads", Class::ProductHeader, "Bad Toolbar", ""},
      {"::  Padded name  |x", Class::ProductHeader, "Padded name", ""},
      {"::NoBlank", Class::ProductHeader, "oBlank", ""},  // the third character always goes
      {"## :: Hidden product", Class::ProductHeader, "Hidden product", ""},
      {"File:a,b", Class::Rule, "File", "a,b"},
      {"a:b", Class::Rule, "a", "b"},  // short lines are rules too
      {"File:a:b", Class::Rule, "File", "a:b"},
      {"## File:a,b", Class::Rule, "File", "a,b"},
      {"#% File:a,b", Class::Rule, "File", "a,b"},
      {"## #% File:a,b", Class::Rule, "File", "a,b"},
      {"0x0000ABCD:File:a", Class::Rule, "File", "a"},
      {"// comment: with colon", Class::Other, "", ""},
      {":single colon line", Class::Other, "", ""},
      {"no colon here", Class::Other, "", ""},
      {"", Class::Other, "", ""},
      {"##", Class::Other, "", ""},
      {"## x", Class::Other, "", ""},
  };
  // A failing expectation prints the input line, so the row at fault can be found in the table.
  for (const auto& c : cases) {
    const RuleLine line = classifyRuleLine(c.line);
    EXPECT_EQ(line.lineClass, c.lineClass) << c.line;
    const std::string& name = c.lineClass == Class::ProductHeader ? line.productName : line.kind;
    EXPECT_EQ(name, c.productOrKind) << c.line;
    EXPECT_EQ(line.rawFields, c.rawFields) << c.line;
  }
}

// A three-character marker with nothing after it stays as it is, and a marker after other text is
// not stripped.
TEST(RuleLine, StripsPrefixesOnlyFromLongerLines) {
  EXPECT_EQ(stripEncodingPrefixes("## x"), "x");
  EXPECT_EQ(stripEncodingPrefixes("## "), "## ");
  EXPECT_EQ(stripEncodingPrefixes("#% abc"), "abc");
  EXPECT_EQ(stripEncodingPrefixes("x## abc"), "x## abc");
}

}  // namespace
}  // namespace kv::rules
