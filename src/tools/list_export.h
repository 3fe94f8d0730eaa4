// Tab-separated exports of the inspection lists, for a technician's
// scripts: one header row, then one row per entry.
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

}  // namespace kv::tools
