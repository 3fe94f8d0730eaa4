#include "core/unattended_scan.h"

#include <algorithm>

#include "core/end_of_scan.h"
#include "core/exit_codes.h"
#include "core/session_operations.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

std::string oneLine(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

// A results file of an earlier run must not pass for this run's.
void removeResultsXml(const Session& s) {
  std::error_code ec;
  fs::remove(resultsXmlLocation(s), ec);
}

// Runs one scan to its end; nullopt when it was done, else the exit code.
std::optional<int> scanToTheEnd(Session& s, std::ostream& err) {
  if (s.mode.CreateResultsXml) removeResultsXml(s);
  if (const auto refusal = startScan(s)) {
    err << "tarvexkv: no scan: " << oneLine(refusal->reason) << "\n";
    return kExitScanRefused;
  }
  s.scanThread->WaitFor();
  if (!s.scanThread->Failure().empty()) {
    if (s.mode.CreateResultsXml) removeResultsXml(s);
    err << "tarvexkv: the scan failed: " << oneLine(s.scanThread->Failure()) << "\n";
    return kExitFailed;
  }
  return std::nullopt;
}

void printFix(const fix::FixRunReport& fix, std::ostream& out, std::ostream& err) {
  for (const std::string& problem : fix.problems) err << "warning: " << oneLine(problem) << "\n";
  out << fix.fixed << " problems fixed\n";
  if (fix.failed > 0) out << fix.failed << " problems could not be fixed\n";
  for (const std::string& left : fix.leftForRestart) out << "Left for the next start: " << oneLine(left) << "\n";
  if (!fix.fixLog.empty()) out << "Fix log: " << fix.fixLog.string() << "\n";
}

}  // namespace

int runUnattendedScan(Session& s, std::ostream& out, std::ostream& err) {
  // A fix may ask for one more scan; that scan's own fix asks for none, so
  // a problem that keeps coming back cannot keep the run going.
  for (bool rescanned = false;; rescanned = true) {
    s.lastFix.reset();
    s.rescanAfterFix = false;
    s.reportFiles.clear();
    if (const auto failed = scanToTheEnd(s, err)) return *failed;
    for (const std::string& warning : s.warnings) err << "warning: " << oneLine(warning) << "\n";
    s.warnings.clear();
    for (const std::string& fault : s.target->hiveReadFaults())
      err << "warning: a hive did not read completely: " << oneLine(fault) << "\n";
    out << s.scanThread->acceptedCount() << " problems found";
    // Rules that were not read found nothing; the count must not pass for
    // a clean system.
    if (const int unread = s.scanThread->unreadRuleFiles(); unread > 0)
      out << " (incomplete: " << scan::unreadRuleFilesText(unread) << ")";
    out << "\n";
    for (const fs::path& file : s.reportFiles) out << "Report: " << file.string() << "\n";
    if (s.lastFix) printFix(*s.lastFix, out, err);
    if (!s.rescanAfterFix || rescanned) break;
    out << "Scanning again after the fix\n";
  }
  return s.lastFix && s.lastFix->failed > 0 ? kExitFixIncomplete : kExitClean;
}

}  // namespace kv::core
