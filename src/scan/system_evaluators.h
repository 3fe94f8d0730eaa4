// The evaluators of the COM, browser-extension, uninstall, shortcut, autorun,
// browser-page, hosts and Winsock kinds. They read the target and never
// change it; each hit becomes a result item offered to the scan.
#pragma once

#include "rules/rule_evaluators.h"
#include "scan/scan_context.h"
#include "scan/system_scan_state.h"

namespace kv::scan {

// Adds every kind below to `table`; the evaluators keep references to `scan`
// and `state`, which must outlive the table.
void registerSystemEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan, SystemScanState& state);

// The families it registers.
void registerClassEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan, SystemScanState& state);
void registerBrowserExtensionEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan,
                                        SystemScanState& state);
void registerUninstallEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan);
void registerAutorunEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan, SystemScanState& state);
void registerShortcutEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan, SystemScanState& state);
void registerLinkGroupEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan, SystemScanState& state);
void registerNetworkEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan, SystemScanState& state);

}  // namespace kv::scan
