// The evaluator table the scan builds from its list of families against the
// kind table: every kind with an evaluator is one the table says is
// evaluated, and every evaluated kind has one.
#include "scan/evaluator_families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "rules/kind_registry.h"
#include "scan/rule_scan_fixture.h"

namespace kv::scan {
namespace {

TEST(EvaluatorFamilies, RegisterExactlyTheEvaluatedKinds) {
  const test::Installation installation("regrules");
  const test::RuleScan scan(installation);
  std::vector<std::string> evaluated;
  for (const rules::TValidTviCommand& kind : rules::ruleKindRegistry())
    if (kind.atLeast > 0) evaluated.emplace_back(kind.name);
  std::sort(evaluated.begin(), evaluated.end());
  const std::vector<std::string> registered = scan.evaluators().kinds();
  std::vector<std::string> withoutEvaluator;
  std::set_difference(evaluated.begin(), evaluated.end(), registered.begin(), registered.end(),
                      std::back_inserter(withoutEvaluator));
  std::vector<std::string> notInTheKindTable;
  std::set_difference(registered.begin(), registered.end(), evaluated.begin(), evaluated.end(),
                      std::back_inserter(notInTheKindTable));
  EXPECT_EQ(withoutEvaluator, std::vector<std::string>{});
  EXPECT_EQ(notInTheKindTable, std::vector<std::string>{});
}

}  // namespace
}  // namespace kv::scan
