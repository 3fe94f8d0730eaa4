// The evaluator of SharedDLL: a library registered as shared
// (HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls) and its file.
#pragma once

#include "rules/rule_evaluators.h"
#include "scan/scan_context.h"

namespace kv::scan {

void registerSharedDllEvaluator(rules::RuleEvaluatorTable& table, ScanContext& scan);

}  // namespace kv::scan
