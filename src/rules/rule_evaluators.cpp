#include "rules/rule_evaluators.h"

#include <array>

namespace kv::rules {
namespace {

using Family = void (*)(RuleEvaluatorTable&);

constexpr std::array<Family, 2> kFamilies = {
    registerNoOpEvaluator,
    registerDeferredCollectors,
};

}  // namespace

void RuleEvaluatorTable::add(std::string_view kind, RuleEvaluator evaluator) {
  evaluators_.insert_or_assign(std::string(kind), std::move(evaluator));
}

const RuleEvaluator* RuleEvaluatorTable::find(std::string_view kind) const {
  const auto found = evaluators_.find(kind);
  return found == evaluators_.end() ? nullptr : &found->second;
}

RuleEvaluatorTable builtInEvaluators() {
  RuleEvaluatorTable table;
  for (Family family : kFamilies) family(table);
  return table;
}

}  // namespace kv::rules
