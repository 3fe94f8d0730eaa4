/*
 * Names the fix log and writes it into the data folder's Logs. Each block opens with the restore
 * point line and a blank line, followed by the text report of every result.
 */
#include "fix/fix_log.h"

#include "scan/check_log.h"
#include "scan/report_save.h"

namespace kv::fix {

// The stamp comes from scan::logTimeStamp, shared with the check logs.
std::string fixLogName(bool dated, std::time_t now) {
  return dated ? "Fixes." + scan::logTimeStamp(now) + ".txt" : "Fixes.txt";
}

std::string restorePointLine(const std::filesystem::path& hiveCopies) {
  return "Restore point of this fix: the copy of each changed hive kept in \"" + hiveCopies.string() +
         "\" before its first change.";
}

std::filesystem::path writeFixLog(const scan::TMyScanResultsList& results, const scan::ReportOptions& options,
                                  const FixRunSettings& settings, std::time_t now) {
  // The log-details setting also decides whether the log name carries a date.
  const std::filesystem::path file = settings.dataFolder / "Logs" / fixLogName(settings.includeLogDetails, now);
  // The blank line separates the restore point line from the report.
  std::vector<std::string> lines{restorePointLine(settings.hiveCopies), ""};
  for (std::string& line : results.ExportResults(scan::ReportFormat::Text, options)) lines.push_back(std::move(line));
  // The report block is appended with the time, or starts the file afresh when overwriteLog is
  // set.
  scan::appendReportBlock(file, lines, now, settings.overwriteLog);
  return file;
}

}  // namespace kv::fix
