// What follows every scan: the results sorted, the check log's report, the
// XML results file when asked for, and the report files a run without a
// window leaves for the technician.
#pragma once

#include <filesystem>

#include "core/session.h"
#include "scan/report_format.h"

namespace kv::core {

inline constexpr const char* kResultsXmlFile = "results.xml";

// Where the XML results file goes: "Automation.ini" [Results] "XMLLocation"
// (relative to the program folder), else the program folder's
// "results.xml", or the data folder's when the program folder is not
// writable.
std::filesystem::path resultsXmlLocation(const Session& s);

// How the reports of the last scan read the files its results name: on the
// target's drives.
scan::ReportOptions reportOptions(const Session& s);

// Runs on the main thread when the scan has ended. Write errors are noted in
// the session's warnings and passed over.
void handleEndOfScan(Session& s, bool spywareFound, bool tracksFound);

}  // namespace kv::core
