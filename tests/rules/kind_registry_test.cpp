/*
 * Checks the table of rule kinds returned by ruleKindRegistry. Every row must have consistent
 * fields, and every example must parse back as a rule of its own kind within the row's field
 * limits. findRuleKind must match names exactly, and findEvaluatedKind must return only kinds that
 * can be evaluated. Both finders are compared by pointer, so they are expected to hand back rows
 * of the same table.
 */
#include "rules/kind_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rules/rule_line.h"
#include "rules/rule_parser.h"

namespace kv::rules {
namespace {

TEST(KindRegistry, HoldsEachDocumentedKindOnce) {
  const auto rows = ruleKindRegistry();
  std::set<std::string_view> names;
  const std::set<std::string_view> categories = {"Files", "Registry", "Special File Formats", "Windows API"};
  for (const auto& row : rows) {
    names.insert(row.name);
    EXPECT_TRUE(categories.contains(row.category)) << row.name;
    EXPECT_TRUE(row.syntax.starts_with(std::string(row.name) + ":")) << row.name;
    EXPECT_TRUE(row.example.starts_with(std::string(row.name) + ":")) << row.name;
    EXPECT_FALSE(row.description.empty()) << row.name;
    EXPECT_LE(row.minFields, row.maxFields) << row.name;
    EXPECT_EQ(row.reserved1, -1);
    EXPECT_EQ(row.reserved2, -1);
  }
  // If the set of names is as large as the table, no name appears twice.
  EXPECT_EQ(names.size(), rows.size());
  EXPECT_EQ(rows.front().name, "NoOp");
  EXPECT_EQ(rows.back().name, "Winsock");
}

TEST(KindRegistry, ExamplesAreWellFormedRulesOfTheirKind) {
  for (const auto& row : ruleKindRegistry()) {
    // The example goes through the same classify-then-parse path as a line read from a rule file,
    // with an empty context.
    const ParsedRule rule = parseRule(classifyRuleLine(std::string(row.example)), {});
    EXPECT_EQ(rule.kind, row.name) << row.example;
    EXPECT_GE(rule.givenFieldCount, row.minFields) << row.example;
    EXPECT_LE(rule.givenFieldCount, row.maxFields) << row.example;
  }
}

TEST(KindRegistry, LooksNamesUpExactly) {
  ASSERT_NE(findRuleKind("RegyKey"), nullptr);
  EXPECT_EQ(findRuleKind("RegyKey")->registryParametersField, 4);
  EXPECT_EQ(findRuleKind("StripADS")->maxFields, 5);
  // Lookup is exact: a name in a different case, or one not in the table, gives null.
  EXPECT_EQ(findRuleKind("regykey"), nullptr);
  EXPECT_EQ(findRuleKind("InvalidBuild"), nullptr);
}

TEST(EvaluatedKinds, LeaveDocumentedKindsWithoutEvaluatorOut) {
  for (std::string_view name : {"HandleFile", "ProgramDir", "ProgramFile", "SystemDir", "SystemFile",
                                "TCPIPAddress", "Uninstaller", "WinDir", "WinFile", "WinSecCenter"}) {
    EXPECT_NE(findRuleKind(name), nullptr) << name;
    EXPECT_EQ(findEvaluatedKind(name), nullptr) << name;
  }
  for (const auto& row : ruleKindRegistry()) {
    // A rule needs no more fields to be evaluated than its kind allows, and
    // only evaluated kinds can wait for the end of the scan.
    if (row.atLeast > 0) {
      // A positive atLeast marks a kind that has an evaluator. The evaluated lookup must then
      // return that very row, not a copy.
      EXPECT_EQ(findEvaluatedKind(row.name), &row) << row.name;
      EXPECT_LE(row.atLeast, row.maxFields) << row.name;
    } else {
      // A kind without an evaluator must never be marked as waiting for the end of the scan.
      EXPECT_FALSE(row.deferred) << row.name;
    }
  }
}

}  // namespace
}  // namespace kv::rules
