// The fix log: the text report of every result after a fix, in the data
// folder's "Logs", headed by where this run's restore point lies.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "fix/fix_run.h"
#include "scan/scan_results_list.h"

namespace kv::fix {

// "Fixes.yymmdd-hhnn.txt" when dated, else "Fixes.txt".
std::string fixLogName(bool dated, std::time_t now);

// The line that opens each block: an offline installation has no restore
// point, so the hive copies made before each hive's first change are it.
std::string restorePointLine(const std::filesystem::path& hiveCopies);

// Appends the report to the log (or starts it afresh when the settings say
// so) and returns the file. Throws platform::FileWriteError naming it.
std::filesystem::path writeFixLog(const scan::TMyScanResultsList& results, const scan::ReportOptions& options,
                                  const FixRunSettings& settings, std::time_t now);

}  // namespace kv::fix
