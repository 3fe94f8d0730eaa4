// The dispatch point of rule evaluation: a table from kind name to evaluator.
// Each family of kinds registers its evaluators through one function listed
// in builtInEvaluators(); the dispatcher only looks names up.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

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

 private:
  std::map<std::string, RuleEvaluator, std::less<>> evaluators_;
};

// The families of built-in kinds; each adds its evaluators to the table.
void registerNoOpEvaluator(RuleEvaluatorTable& table);
void registerDeferredCollectors(RuleEvaluatorTable& table);

// A table with every family registered.
RuleEvaluatorTable builtInEvaluators();

}  // namespace kv::rules
