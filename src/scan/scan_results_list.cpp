/*
 * Keeps each item behind its own unique_ptr, so references returned by Add stay valid while the
 * vector grows. Delete finds an item by address, so only the exact object handed out is removed,
 * never an equal copy.
 */
#include "scan/scan_results_list.h"

#include <algorithm>

#include "scan/report_entry.h"

namespace kv::scan {

TMyScanResult& TMyScanResultsList::Add() { return *items_.emplace_back(std::make_unique<TMyScanResult>()); }

bool TMyScanResultsList::Delete(const TMyScanResult& item) {
  const auto found =
      std::find_if(items_.begin(), items_.end(), [&item](const auto& owned) { return owned.get() == &item; });
  if (found == items_.end()) return false;
  items_.erase(found);
  return true;
}

std::vector<std::string> TMyScanResultsList::ExportResults(ReportFormat format, const ReportOptions& options) const {
  std::vector<std::string> lines;
  // A format outside these three cases returns an empty list of lines.
  switch (format) {
    case ReportFormat::Text: writeTextReport(*this, options, lines); break;
    case ReportFormat::Html: writeHtmlReport(*this, options, lines); break;
    case ReportFormat::Xml: writeXmlReport(*this, options, lines); break;
  }
  return lines;
}

}  // namespace kv::scan
