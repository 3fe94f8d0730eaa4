/*
 * Fills one table with every system evaluator family in a fixed order; the uninstall family is the
 * only one that takes no shared state.
 */
#include "scan/system_evaluators.h"

namespace kv::scan {

void registerSystemEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan, SystemScanState& state) {
  registerClassEvaluators(table, scan, state);
  registerBrowserExtensionEvaluators(table, scan, state);
  registerUninstallEvaluators(table, scan);
  registerAutorunEvaluators(table, scan, state);
  registerShortcutEvaluators(table, scan, state);
  registerLinkGroupEvaluators(table, scan, state);
  registerNetworkEvaluators(table, scan, state);
}

}  // namespace kv::scan
