// The dispatch point of rule evaluation: a table from kind name to evaluator.
// Each family of kinds adds its evaluators through one register function;
// the scan's list of families (scan/evaluator_families.h) fills the table,
// and the dispatcher only looks names up.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rules/parse_params.h"
#include "rules/parsed_rule.h"
#include "rules/rule_scan_host.h"
#include "rules/rule_scan_state.h"

namespace kv::rules {

struct RuleContext {
  ParsedRule& rule;
  RuleScanState& state;
  RuleScanHost& host;
  TParseParams* collectors;  // null when the file's deferred rules are not wanted
  RuleFileGroup group;
  std::string_view ruleFile;
};

using RuleEvaluator = std::function<void(RuleContext&)>;

class RuleEvaluatorTable {
 public:
  // A later registration of the same kind replaces the earlier one.
  void add(std::string_view kind, RuleEvaluator evaluator);
  const RuleEvaluator* find(std::string_view kind) const;
  // The kinds with an evaluator, in name order.
  std::vector<std::string> kinds() const;

 private:
  std::map<std::string, RuleEvaluator, std::less<>> evaluators_;
};

// The families of kinds the rule layer evaluates itself.
void registerNoOpEvaluator(RuleEvaluatorTable& table);
void registerDeferredCollectors(RuleEvaluatorTable& table);

}  // namespace kv::rules
