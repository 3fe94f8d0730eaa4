#include "rules/rule_dispatch.h"

#include "rules/builtin_kinds.h"

namespace kv::rules {

RuleRoute routeOf(const ParsedRule& rule, const PlugInKindRegistry& plugins) {
  if (rule.kind == kInvalidBuildKind || plugins.has(rule.kind)) return RuleRoute::PlugIn;
  const BuiltInKind* kind = findBuiltInKind(rule.kind);
  return kind && rule.givenFieldCount >= kind->atLeast ? RuleRoute::BuiltIn : RuleRoute::Unknown;
}

}  // namespace kv::rules
