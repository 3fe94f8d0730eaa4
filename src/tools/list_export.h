// Tab-separated exports of the inspection lists and the system report's
// text, for a technician's scripts: one header row, then one row per entry.
// A tab or line break inside a field becomes a blank, so that every row is
// one line with a fixed number of fields.
#pragma once

#include <string>
#include <vector>

#include "tools/clsid_lists.h"
#include "tools/startup_list.h"
#include "tools/winsock_list.h"

namespace kv::tools {

std::vector<std::string> StartupListRows(const TStartupList& list);
std::vector<std::string> WinsockListRows(const TLSPList& list, const TargetFiles& files);
std::vector<std::string> BhoListRows(const TBHOList& list, const TargetFiles& files);
std::vector<std::string> ActiveXListRows(const TDPFList& list, const TargetFiles& files);

// "exists", "missing" or "unknown" (a drive or share this run cannot see).
std::string_view PathStateName(platform::PathState state);

// The report: a header naming the program and the target, then each list's
// section (an empty line, its title, its report lines), harmless entries
// left out when `skipHarmless` is set.
std::vector<std::string> SystemReportLines(TargetFiles& files, const std::vector<const TSystemLogCollection*>& lists,
                                           bool skipHarmless);

}  // namespace kv::tools
