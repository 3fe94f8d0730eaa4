/*
 * Runs the steps after a scan in a fixed order and writes its report files. handleEndOfScan sorts
 * the results tree and takes one timestamp that serves every file of the run. Then, as the
 * session's mode asks, it runs the automatic fix and writes the text, HTML and XML reports. Each
 * file written is added to the session's reportFiles. A failed write becomes a warning and does
 * not stop the later steps.
 */
#include "core/end_of_scan.h"

#include <unistd.h>

#include <ctime>

#include "config/fixed_ini_files.h"
#include "core/automatic_fix.h"
#include "scan/check_log.h"
#include "scan/report_file_properties.h"
#include "scan/report_save.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

// Reports say what each named file on the target is.
// The plain-text report appended to "Logs/Checks.txt" (or its dated form).
void writeCheckReport(Session& s, const scan::TMyScanResultsList& results, std::time_t now) {
  // The check log is written unless the setting turns it off; it defaults to on.
  if (!s.settings.ReadSetting("Logfile\\WriteCheckLog", true)) return;
  const fs::path file = s.folders.data / kLogsFolder /
                        scan::checkLogName(s.settings.ReadSetting("Logfile\\IncludeLogDetails", true), now, ".txt");
  createPrivateFolder(file.parent_path());
  try {
    // The "OverwriteLog" setting, off by default, is handed to appendReportBlock as its last
    // argument.
    scan::appendReportBlock(file, results.ExportResults(scan::ReportFormat::Text, reportOptions(s)), now,
                            s.settings.ReadSetting("Logfile\\OverwriteLog", false));
    s.reportFiles.push_back(file);
  } catch (const std::exception& e) {
    s.warnings.push_back(e.what());
  }
}

// Without a window there is no dialog to save the results from, so a run
// without one leaves them as text and HTML beside the logs.
void writeResultReports(Session& s, const scan::TMyScanResultsList& results, std::time_t now) {
  // Example: the base is ".../Logs/Results.<stamp>". The loop adds ".txt" and ".html" with +=,
  // because replace_extension would treat the stamp after "Results." as the extension and drop it.
  const fs::path base = s.folders.data / kLogsFolder / ("Results." + scan::logTimeStamp(now));
  for (const auto& [format, extension] :
       {std::pair{scan::ReportFormat::Text, ".txt"}, std::pair{scan::ReportFormat::Html, ".html"}}) {
    fs::path file = base;
    file += extension;
    // Each format has its own try, so a failed text report does not stop the HTML one.
    try {
      scan::saveReportFile(file, results.ExportResults(format, reportOptions(s)));
      s.reportFiles.push_back(file);
    } catch (const std::exception& e) {
      s.warnings.push_back(e.what());
    }
  }
}

void writeResultsXml(Session& s, const scan::TMyScanResultsList& results) {
  const fs::path file = resultsXmlLocation(s);
  try {
    scan::saveReportFile(file, results.ExportResults(scan::ReportFormat::Xml, reportOptions(s)));
    s.reportFiles.push_back(file);
  } catch (const std::exception& e) {
    s.warnings.push_back(e.what());
  }
}

}  // namespace

scan::ReportOptions reportOptions(const Session& s) {
  scan::ReportOptions options;
  // Without a target the options keep their defaults.
  if (s.target) options.fileProperties = scan::targetFileProperties(s.target->drives());
  return options;
}

fs::path resultsXmlLocation(const Session& s) {
  std::string configured;
  // A missing or unreadable automation settings file counts the same as no configured location.
  try {
    configured = config::readAutomationSettings(s.programFolder).xmlLocation;
  } catch (const std::exception&) {
    configured.clear();
  }
  // A relative setting is taken from the program folder. An absolute one stands alone, because
  // operator/ with an absolute right side gives that side.
  if (!configured.empty()) return fs::absolute(s.programFolder / configured);
  // access with W_OK only asks whether the folder itself can be written.
  const bool writable = ::access(s.programFolder.c_str(), W_OK) == 0;
  return (writable ? s.programFolder : s.folders.data) / kResultsXmlFile;
}

void handleEndOfScan(Session& s, bool, bool) {
  s.resultsTree.Sort();
  const scan::TMyScanResultsList& results = s.scanThread->Results();
  const std::time_t now = std::time(nullptr);
  writeCheckReport(s, results, now);
  // The check log is written before the automatic fix, and the text, HTML and XML reports after
  // it.
  if (s.mode.AutoFix) runAutomaticFix(s);
  if (s.mode.TaskbarHide) writeResultReports(s, results, now);
  if (s.mode.CreateResultsXml) writeResultsXml(s, results);
  // This is set after every step, whether or not a write failed.
  s.scanEnded = true;
}

}  // namespace kv::core
