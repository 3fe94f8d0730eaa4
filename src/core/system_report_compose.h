// The system report of the session's target, as the report page, the
// results page and the headless "/systemreport" make it: the last scan's
// results when a scan ran, every list read afresh, what the program's
// databases know of each entry.
#pragma once

#include <string>
#include <vector>

#include "core/session.h"
#include "tools/system_report.h"

namespace kv::core {

struct ComposedReport {
  std::vector<std::string> lines;
  // A database file that is there but could not be read, one line each.
  std::vector<std::string> problems;
};

ComposedReport composeSystemReport(Session& s, const tools::ReportSections& sections);

}  // namespace kv::core
