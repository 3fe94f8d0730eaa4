// The HTML report: a page with a table of the results and a table of the
// program's files. Every text from the scanned disk is escaped, so the page
// shows names like "<script>" instead of running them.
#include <string>

#include "config/config_manager.h"
#include "scan/report_dates.h"
#include "scan/report_entry.h"
#include "scan/report_escape.h"
#include "scan/report_file_list.h"
#include "scan/scan_results_list.h"

namespace kv::scan {
namespace {

// Builds everything up to the results table's header row: doctype, head with title and meta tags,
// the style sheet, the body tag and both headings. The program title is escaped once and reused in
// the title, the generator meta tag and the first heading. The table opened here stays open for
// the rows addItem appends, and writeHtmlReport closes it.
void addHead(const TMyExportParameters& parameters, TimePoint now, std::vector<std::string>& out) {
  const std::string name = escapeMarkup(programTitleText(parameters));
  out.insert(out.end(), {
      R"(<!doctype html public "-//W3C//DTD HTML 4.01 Transitional//EN">)",
      "<html><head>",
      "<title>Search results from " + name + "</title>",
      R"(<meta name="author" content=")" + escapeMarkup(config::kCompany) + R"(">)",
      R"(<meta name="generator" content=")" + name + R"(">)",
      R"(<style type="text/css">)",
      "th { background-color: #2090CC; color: #F4F4F4; }",
      "table { background-color: #E0F4FF; color: #000000; border: 1px solid #2090CC; }",
      ".c1 { background-color: #E0F4FF; color: #000000; }",
      ".c2 { background-color: #F0FFFF; color: #000000; }",
      "h1, h2 { text-align: center; }",
      "</style>",
      "</head>",
      R"(<body text="#000000" bgcolor="#F0FFFF" link="#FF0000" vlink="#FF0000" alink="#FF0000">)",
      "<h1>Search results from " + name + "</h1>",
      "<h2>" + localDateTimeText(now) + R"(</h2><table width="100%" border="0" cellspacing="0" cellpadding="2">)",
      "<tr>",
      "  <th>Product / Description</th>",
      R"(  <th align="right">Type / Action</th>)",
      "</tr>",
  });
}

// Appends two rows per item, plus a third row spanning both columns when the entry has file
// properties. cssClass must be one of the two row classes defined in addHead's style sheet.
void addItem(const TMyScanResult& item, const ReportEntry& entry, const std::string& cssClass,
             std::vector<std::string>& out) {
  // The opening shared by every cell of the item. Each use appends the quoted alignment and the
  // content, so cell + "\"left\">" gives <td class="c1" align="left">.
  const std::string cell = R"(  <td class=")" + cssClass + R"(" align=)";
  out.insert(out.end(), {
      "<tr>",
      cell + R"("left"><b>)" + escapeMarkup(item.FProduct) + ":</b> " + escapeMarkup(entry.description) + "</td>",
      cell + R"("right"><i>)" + escapeMarkup(entry.fixTypeName) + "</i></td>",
      "</tr>",
      "<tr>",
      cell + R"("left">)" + escapeMarkup(entry.location) + "</td>",
      cell + R"("right">)" + entry.statusText + "</td>",
      "</tr>",
  });
  const auto& properties = entry.properties;
  // Items without file properties end after their two rows.
  if (!properties) return;
  out.push_back("<tr>");
  out.push_back(cell + R"("left" colspan="2">)");
  out.push_back("Size: " + std::to_string(properties->size));
  out.push_back(", MD5: " + escapeMarkup(properties->md5));
  // When the last write time is unknown, the date part is left out. When it is known, it is
  // written twice: as the number from unixSeconds and as local date text.
  if (properties->lastWrite) {
    out.push_back(", Filedate: " + std::to_string(unixSeconds(*properties->lastWrite)));
    out.push_back(" (" + localDateTimeText(*properties->lastWrite) + ")");
  }
  out.push_back("  </td>");
  out.push_back("</tr>");
}

}  // namespace

// Appends the whole page to out, after anything out already holds. The parts come in order: the
// head, one block per result, then a second table of rule files.
void writeHtmlReport(const TMyScanResultsList& list, const ReportOptions& options, std::vector<std::string>& out) {
  addHead(list.ExportParameters, options.now, out);
  for (int i = 0; i < list.Count(); ++i)
    addItem(list.Items(i), makeReportEntry(list.Items(i), options), i % 2 == 0 ? "c1" : "c2", out);
  out.insert(out.end(), {
      "</table><hr />",
      R"(<table border="0" cellspacing="0" cellpadding="2">)",
      "<tr>",
      "  <th>File</th>",
      "  <th>Date</th>",
      "  <th>Version</th>",
      "</tr>",
  });
  // AppendFileList fills the second table's rows in HTML form. The header row above gives it three
  // columns.
  AppendFileList(out, list.UsedRuleFiles, ReportFormat::Html, list.ExportParameters, true);
  out.insert(out.end(), {"</table><hr />", "</body>", "</html>"});
}

}  // namespace kv::scan
