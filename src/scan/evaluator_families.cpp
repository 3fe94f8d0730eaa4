/*
 * Builds the evaluator table of one scan. Each entry of a fixed list of registration functions
 * runs, in list order, against one fresh table and a state that bundles the scan's three parts.
 */
#include "scan/evaluator_families.h"

#include <array>

namespace kv::scan {
namespace {

using Family = void (*)(rules::RuleEvaluatorTable&, EvaluatorState&);

// A family of the rule layer, which needs no scan state.
template <void (*family)(rules::RuleEvaluatorTable&)>
void ruleLayer(rules::RuleEvaluatorTable& table, EvaluatorState&) {
  family(table);
}

// ruleLayer wraps the rule-layer families, which take only the table, so that every entry shares
// one signature.
constexpr auto kFamilies = std::to_array<Family>({
    ruleLayer<rules::registerNoOpEvaluator>,
    ruleLayer<rules::registerDeferredCollectors>,
    registerRegistryEvaluators,
    registerIniEvaluators,
    registerClassEvaluators,
    registerBrowserExtensionEvaluators,
    registerUninstallEvaluators,
    registerAutorunEvaluators,
    registerShortcutEvaluators,
    registerLinkGroupEvaluators,
    registerNetworkEvaluators,
    registerFileEvaluators,
    registerFolderEvaluators,
    registerSharedDllEvaluator,
    registerDownloadRecorders,
});

}  // namespace

rules::RuleEvaluatorTable scanEvaluators(ScanContext& scan, SystemScanState& systemState, FileScanState& fileState) {
  // The state is a local that dies on return, so only the three referenced objects need to outlive
  // the returned table.
  EvaluatorState state{scan, systemState, fileState};
  rules::RuleEvaluatorTable table;
  for (Family family : kFamilies) family(table, state);
  return table;
}

}  // namespace kv::scan
