// The evaluators of the file and folder kinds (File, TempFile, NTFile,
// StripADS, MoveFile, Directory, TempDir, SharedDLL) and the recording of
// the download kinds (DownloadFile, DownloadDir) for the download pass of
// download_pass.h. None changes the target: MoveFile records its moves in
// the scan's FileScanState for the fix.
#pragma once

#include "rules/rule_evaluators.h"
#include "scan/file_scan_state.h"
#include "scan/scan_context.h"

namespace kv::scan {

// The evaluators keep references to `scan` and `state`, which must outlive
// the table.
void registerFileEvaluators(rules::RuleEvaluatorTable& table, ScanContext& scan, FileScanState& state);

}  // namespace kv::scan
