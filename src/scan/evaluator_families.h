// Every family of built-in rule kinds, registered through one list. A family
// is one file that adds its kinds' evaluators to the table; the evaluators
// keep references into the EvaluatorState, whose parts must outlive the
// table. Adding a kind touches its row in rules/kind_registry.cpp and its
// family's file; adding a family adds its line to the list in
// evaluator_families.cpp.
#pragma once

#include "rules/rule_evaluators.h"
#include "scan/file_scan_state.h"
#include "scan/scan_context.h"
#include "scan/system_scan_state.h"

namespace kv::scan {

// What the evaluators of one scan read and fill. It lives only while the
// families register: evaluators capture its parts, never the state itself.
struct EvaluatorState {
  ScanContext& scan;
  SystemScanState& systemState;
  FileScanState& fileState;
};

// A table with every family registered.
rules::RuleEvaluatorTable scanEvaluators(ScanContext& scan, SystemScanState& systemState, FileScanState& fileState);

// The families of the scan layer, each in its own file.
void registerRegistryEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state);
void registerIniEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state);
void registerClassEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state);
void registerBrowserExtensionEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state);
void registerUninstallEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state);
void registerAutorunEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state);
void registerShortcutEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state);
void registerLinkGroupEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state);
void registerNetworkEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state);
void registerFileEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state);
void registerFolderEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state);
void registerSharedDllEvaluator(rules::RuleEvaluatorTable& table, EvaluatorState& state);
void registerDownloadRecorders(rules::RuleEvaluatorTable& table, EvaluatorState& state);

}  // namespace kv::scan
