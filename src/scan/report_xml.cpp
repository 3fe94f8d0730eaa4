// The XML report: one "result" element an item and the program's files,
// read by other programs (the unattended run writes it as "results.xml").
// Every text is escaped and the output is plain ASCII, so the file parses
// whatever the scanned disk held.
#include <string>

#include "scan/report_dates.h"
#include "scan/report_entry.h"
#include "scan/report_escape.h"
#include "scan/report_file_list.h"
#include "scan/scan_results_list.h"

namespace kv::scan {
namespace {

const char* flag(bool set) { return set ? "TRUE" : "FALSE"; }

std::string rootStart(const TMyScanResultsList& list, TimePoint now) {
  return R"(<?xml version="1.0" encoding="windows-1252"?><xml_tarvexkv_results date=")" + localDateTimeText(now) +
         R"(" linuxdate=")" + std::to_string(packedFileDate(now)) + R"(" duration=")" +
         durationText(list.Duration) + R"(" durationseconds=")" + std::to_string(durationSeconds(list.Duration)) +
         R"(">)";
}

std::string statusElement(const TMyScanResult& item, const ReportEntry& entry) {
  // Two blanks before "done": the element name is followed by one, each
  // attribute by its own.
  std::string element = std::string("  <status  done=\"") + flag(item.FStatus == srsDone) + "\" error=\"" +
                        flag(item.FStatus == srsError) + "\"";
  if (item.FStatus == srsStatus) element += R"( status="TRUE")";
  return element + ">" + entry.statusText + "</status>";
}

std::string propertiesElement(const ReportFileProperties& properties) {
  std::string element = R"(  <properties size=")" + std::to_string(properties.size) + R"(" md5=")" +
                        escapeMarkup(properties.md5) + "\"";
  if (properties.lastWrite)
    element += R"( filedate=")" + std::to_string(unixSeconds(*properties.lastWrite)) + R"(" filedatetext=")" +
               localDateTimeText(*properties.lastWrite) + "\"";
  return element + " />";
}

void addItem(const TMyScanResult& item, int index, const ReportEntry& entry, std::vector<std::string>& out) {
  out.push_back(R"(<result class=")" + std::to_string(static_cast<int>(item.FMainType)) + R"(" index=")" +
                std::to_string(index) + R"(">)");
  out.push_back("  <product>" + escapeMarkup(item.FProduct) + "</product>");
  out.push_back("  <description>" + escapeMarkup(entry.description) + "</description>");
  out.push_back(R"(  <fixtype int=")" + std::to_string(static_cast<int>(item.FFixType)) + R"(">)" +
                escapeMarkup(entry.fixTypeName) + "</fixtype>");
  out.push_back("  <location>" + escapeMarkup(entry.location) + "</location>");
  out.push_back(statusElement(item, entry));
  if (!item.FRuleIDText.empty()) out.push_back("  <ruleid>" + escapeMarkup(item.FRuleIDText) + "</ruleid>");
  if (entry.properties) out.push_back(propertiesElement(*entry.properties));
  out.push_back("</result>");
}

}  // namespace

void writeXmlReport(const TMyScanResultsList& list, const ReportOptions& options, std::vector<std::string>& out) {
  out.push_back(rootStart(list, options.now));
  for (int i = 0; i < list.Count(); ++i) addItem(list.Items(i), i, makeReportEntry(list.Items(i), options), out);
  AppendFileList(out, list.UsedRuleFiles, ReportFormat::Xml, list.ExportParameters, true);
  out.push_back("</xml_tarvexkv_results>");
}

}  // namespace kv::scan
