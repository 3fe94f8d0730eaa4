// The text report: four lines an item, then the program's file list. Used
// for the clipboard, printing, the check log and the fix log.
#include <string>

#include "scan/report_dates.h"
#include "scan/report_entry.h"
#include "scan/report_escape.h"
#include "scan/report_file_list.h"
#include "scan/scan_results_list.h"

namespace kv::scan {

// Appends, for each result, a headline, the indented location, the file properties when known and
// an empty line, then the rule file list in text form. The status is added inside the brackets
// only when it is not empty: "P: D (Fix, S)" with a status, "P: D (Fix)" without one.
void writeTextReport(const TMyScanResultsList& list, const ReportOptions& options, std::vector<std::string>& out) {
  for (int i = 0; i < list.Count(); ++i) {
    const TMyScanResult& item = list.Items(i);
    const ReportEntry entry = makeReportEntry(item, options);
    const std::string status = entry.statusText.empty() ? "" : ", " + entry.statusText;
    out.push_back(
        plainReportText(item.FProduct + ": " + entry.description + " (" + entry.fixTypeName + status + ")"));
    out.push_back(plainReportText("  " + entry.location));
    if (const auto& properties = entry.properties) {
      // The size is a plain number and needs no conversion, but the md5 text goes through
      // plainReportText like the other texts.
      out.push_back("  Properties.size=" + std::to_string(properties->size));
      out.push_back("  Properties.md5=" + plainReportText(properties->md5));
      if (properties->lastWrite) {
        out.push_back("  Properties.filedate=" + std::to_string(unixSeconds(*properties->lastWrite)));
        out.push_back("  Properties.filedatetext=" + localDateTimeText(*properties->lastWrite));
      }
    }
    out.push_back("");
  }
  AppendFileList(out, list.UsedRuleFiles, ReportFormat::Text, list.ExportParameters, true);
}

}  // namespace kv::scan
