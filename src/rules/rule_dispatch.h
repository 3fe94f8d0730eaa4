// Where a parsed rule goes: to a plug-in (or nowhere, for "InvalidBuild"), to
// the evaluator of a built-in kind, or to the report of unknown rules.
#pragma once

#include "rules/parsed_rule.h"
#include "rules/plugin_registry.h"

namespace kv::rules {

enum class RuleRoute { PlugIn, BuiltIn, Unknown };

// Built-in kinds need at least their number of fields as the line gave them.
RuleRoute routeOf(const ParsedRule& rule, const PlugInKindRegistry& plugins);

}  // namespace kv::rules
