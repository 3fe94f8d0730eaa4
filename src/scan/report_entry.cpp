/*
 * Builds one ReportEntry from a scan result: the description and status texts, the fix type's name
 * and the location, and for file-like items the file properties read through the options' reader.
 */
#include "scan/report_entry.h"

#include "scan/result_location.h"

namespace kv::scan {
namespace {

std::string description(const TMyScanResult& item) {
  std::string text = item.FUsage;
  if (!item.FCount.empty()) text += " " + item.FCount;
  // The rule tag goes in front of usage and count: usage "X", count "3" and ID "12" give "[TVI
  // $12] X 3".
  if (!item.FRuleIDText.empty()) text = "[TVI $" + item.FRuleIDText + "] " + text;
  return text;
}

std::string statusText(const TMyScanResult& item) {
  if (item.FMainType != mtTarvex && item.FMainType != mtUsageTracking && item.FMainType != mtSystemInternals)
    return {};
  switch (item.FStatus) {
    case srsNone: return "nothing done";
    case srsDone: return "fixed";
    case srsError: return "fixing failed";
    default: return {};
  }
}

std::optional<ReportFileProperties> fileProperties(const std::string& path, const ReportOptions& options) {
  // With no reader, the result is the same values a reader gives for an unreadable file.
  if (!options.fileProperties) return ReportFileProperties{0, std::string(kUnreadableFileMd5), std::nullopt};
  try {
    return options.fileProperties(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

ReportEntry makeReportEntry(const TMyScanResult& item, const ReportOptions& options) {
  ReportEntry entry;
  entry.description = description(item);
  entry.statusText = statusText(item);
  entry.fixTypeName = FixTypeName(item.FFixType);
  entry.location = ReportLocation(item);
  // The location is computed first because it is the path the properties are read from.
  if (isFileLikeFixType(item.FFixType)) entry.properties = fileProperties(entry.location, options);
  return entry;
}

}  // namespace kv::scan
