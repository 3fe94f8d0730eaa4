// The evaluators of the INI kinds: IniValueDelete, IniValueChange and
// IniValueRemove report entries of an INI file of the target whose section,
// name and data match the rule.
#pragma once

#include "rules/rule_evaluators.h"
#include "scan/scan_context.h"

namespace kv::scan {

// The evaluators keep a reference to `scan`, which must outlive the table.
void registerIniEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan);

}  // namespace kv::scan
