// The check boxes of the system-report page, kept in the product key's
// "ViewReportConfig".
#pragma once

#include <array>
#include <map>
#include <string>

#include "config/config_manager.h"

namespace kv::config {

inline constexpr const char* kReportConfigKey = "ViewReportConfig";
inline constexpr std::array<const char*, 10> kReportBoxes{
    "IncludeResults",      "IncludeSysInfo",      "IncludeStartup",   "IncludeWinsockLSPs", "IncludeBHO",
    "IncludeActiveX",      "IncludeBrowserPages", "IncludeProcessList", "IncludeUninstall", "IncludeServices"};

// Box name -> checked. Every box starts checked, as the page is designed.
using ReportBoxes = std::map<std::string, bool>;
ReportBoxes defaultReportBoxes();

// A value missing in the product key leaves its box as it is.
void readReportBoxes(const TVELConfigManager& config, ReportBoxes& boxes);
void writeReportBoxes(TVELConfigManager& config, const ReportBoxes& boxes);

}  // namespace kv::config
