/*
 * Sends a rule to a plug-in when its kind is registered or is the invalid-build kind; otherwise to
 * a built-in kind given enough fields, else to unknown.
 */
#include "rules/rule_dispatch.h"

#include "rules/kind_registry.h"

namespace kv::rules {

RuleRoute routeOf(const ParsedRule& rule, const PlugInKindRegistry& plugins) {
  if (rule.kind == kInvalidBuildKind || plugins.has(rule.kind)) return RuleRoute::PlugIn;
  const TValidTviCommand* kind = findEvaluatedKind(rule.kind);
  return kind && rule.givenFieldCount >= kind->atLeast ? RuleRoute::BuiltIn : RuleRoute::Unknown;
}

}  // namespace kv::rules
