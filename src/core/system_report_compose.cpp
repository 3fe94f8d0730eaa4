/*
 * Loads the tool databases from the program's Includes folder and builds each report list over the
 * session target's files. It hands those lists, with the last scan's text results, to the report
 * composer, and returns database read problems beside the report lines.
 */
#include "core/system_report_compose.h"

#include "core/session_operations.h"
#include "tools/tool_databases.h"

namespace kv::core {

ComposedReport composeSystemReport(Session& s, const tools::ReportSections& sections) {
  const tools::ToolDatabases databases = tools::LoadToolDatabases(s.programFolder / "Includes");
  tools::TargetFiles files(*s.target);
  tools::TStartupList startup(files);
  startup.StoreEmptyData = false;
  tools::TCLSIDManager helpers(files, &databases.classes);
  tools::TLSPList winsock(files, &databases.providers);
  tools::TServiceList services(files);
  tools::TUninstallList uninstall(files);
  tools::ReportLists lists{startup, helpers, winsock, services, uninstall};
  tools::ReportSources sources{s.programFolder, {}};
  // Results are added only when the sections ask for them and a scan has started; otherwise
  // resultLines stays empty.
  if (sections.results && scanStarted(s)) sources.resultLines = scanReport(s, scan::ReportFormat::Text);
  return {tools::ComposeSystemReport(files, lists, sources, sections), databases.problems};
}

}  // namespace kv::core
