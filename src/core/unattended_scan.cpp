#include "core/unattended_scan.h"

#include <algorithm>

#include "core/end_of_scan.h"
#include "core/exit_codes.h"
#include "core/scan_start.h"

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

}  // namespace

int runUnattendedScan(Session& s, std::ostream& out, std::ostream& err) {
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
  for (const std::string& warning : s.warnings) err << "warning: " << oneLine(warning) << "\n";
  out << s.scanThread->acceptedCount() << " problems found\n";
  for (const fs::path& file : s.reportFiles) out << "Report: " << file.string() << "\n";
  return kExitClean;
}

}  // namespace kv::core
