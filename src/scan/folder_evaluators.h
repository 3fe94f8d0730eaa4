// The evaluators of the folder kinds: Directory (a folder, perhaps holding a
// named file) and TempDir (a folder in the temporary folders).
#pragma once

#include "rules/rule_evaluators.h"
#include "scan/file_scan_state.h"
#include "scan/scan_context.h"

namespace kv::scan {

void registerFolderEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan, FileScanState& state);

}  // namespace kv::scan
