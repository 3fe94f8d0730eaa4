// The evaluator table the scan builds from its list of families against the
// kind table: every kind with an evaluator is one the table says is
// evaluated, and every evaluated kind has one.
#include "scan/evaluator_families.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  EXPECT_EQ(scan.evaluators().kinds(), evaluated);
}

}  // namespace
}  // namespace kv::scan
