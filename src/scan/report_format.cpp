/*
 * Derives the shown program title and the report format from the export settings.
 */
#include "scan/report_format.h"

namespace kv::scan {

std::string programTitleText(const TMyExportParameters& parameters) {
  std::string title = parameters.ProgramTitle;
  // The search resumes one past the kept "&", so "&&&&" becomes "&&".
  for (std::size_t at = title.find("&&"); at != std::string::npos; at = title.find("&&", at + 1))
    title.erase(at, 1);
  return title;
}

ReportFormat reportFormatFromFilterIndex(int index) {
  if (index == static_cast<int>(ReportFormat::Html)) return ReportFormat::Html;
  if (index == static_cast<int>(ReportFormat::Xml)) return ReportFormat::Xml;
  return ReportFormat::Text;
}

}  // namespace kv::scan
