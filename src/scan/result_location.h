// Where a result item lies, as one line: for the results tree and the fix
// log, and the shorter form the reports write.
#pragma once

#include <string>

#include "platform/reg_types.h"
#include "scan/scan_result.h"

namespace kv::scan {

// "HKEY_LOCAL_MACHINE" and the other predefined roots; any other handle as
// its signed decimal number.
std::string RootKeyName(platform::RegRoot root);

// Registry items with the tails of data removals, changes and the 64-bit
// view; files, folders, hosts, providers and browser traces by their fix
// type; "Unknown?" for status and unknown items.
std::string LocationText(const TMyScanResult& item);

// The reports' location: registry items without the change and 64-bit
// tails, files, folders, hosts and uninstallers; empty for other types.
std::string ReportLocation(const TMyScanResult& item);

}  // namespace kv::scan
