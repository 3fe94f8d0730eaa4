// The parts every report writes of an item, computed once per item, and the
// three report writers ExportResults dispatches to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scan/report_format.h"
#include "scan/scan_result.h"

namespace kv::scan {

class TMyScanResultsList;

struct ReportEntry {
  // Usage and count, after "[TVI $" + rule ID + "] " when there is one.
  std::string description;
  // "nothing done", "fixed", "fixing failed", or empty (status items, and
  // items that are no finding).
  std::string statusText;
  std::string fixTypeName;
  std::string location;
  // File-like items whose properties could be read.
  std::optional<ReportFileProperties> properties;
};

ReportEntry makeReportEntry(const TMyScanResult& item, const ReportOptions& options);

void writeTextReport(const TMyScanResultsList& list, const ReportOptions& options, std::vector<std::string>& out);
void writeHtmlReport(const TMyScanResultsList& list, const ReportOptions& options, std::vector<std::string>& out);
void writeXmlReport(const TMyScanResultsList& list, const ReportOptions& options, std::vector<std::string>& out);

}  // namespace kv::scan
