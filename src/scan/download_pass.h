// Downloaded program files: DownloadFile rules are recorded while their file
// is read and DownloadDir rules add folders (their recorders are a family of
// evaluator_families.h); after all rule files the download pass lists the
// user's download folders and the added ones once and reports every file a
// recorded rule names.
#pragma once

#include <functional>

#include "rules/rule_scan_host.h"
#include "scan/file_scan_state.h"
#include "scan/scan_context.h"

namespace kv::scan {

// The download pass: the folders of scan.downloadFolders (their subfolders
// too when scan.downloadSubfolders) and those DownloadDir rules added, each
// file matched against every recorded DownloadFile rule. `host` makes the
// advanced checks; `advance` is called with 1 after each recorded rule.
void runDownloadPass(ScanContext& scan, FileScanState& state, rules::RuleScanHost& host,
                     const std::function<void(int)>& advance);

}  // namespace kv::scan
