/*
 * Keeps evaluators in a map ordered by kind name. `add` replaces any earlier entry, `find` returns
 * a pointer into the map or null, and `kinds` lists the names in map order.
 */
#include "rules/rule_evaluators.h"

namespace kv::rules {

void RuleEvaluatorTable::add(std::string_view kind, RuleEvaluator evaluator) {
  evaluators_.insert_or_assign(std::string(kind), std::move(evaluator));
}

const RuleEvaluator* RuleEvaluatorTable::find(std::string_view kind) const {
  // The transparent comparator lets a string_view be looked up without building a std::string.
  const auto found = evaluators_.find(kind);
  return found == evaluators_.end() ? nullptr : &found->second;
}

std::vector<std::string> RuleEvaluatorTable::kinds() const {
  std::vector<std::string> names;
  names.reserve(evaluators_.size());
  for (const auto& entry : evaluators_) names.push_back(entry.first);
  return names;
}

}  // namespace kv::rules
