// The evaluators of the registry kinds (RegyKey, RegyValue, RegyChange,
// RegyFix, RegyRemove, MRUList) and, through ini_evaluators.h, of the INI
// kinds. They read the target's registry and files and never change them;
// each hit becomes a result item offered to the scan.
#pragma once

#include "rules/rule_evaluators.h"
#include "scan/scan_context.h"

namespace kv::scan {

// Adds the registry and INI kinds to `table`; the evaluators keep a
// reference to `scan`, which must outlive the table.
void registerRegistryEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan);

}  // namespace kv::scan
