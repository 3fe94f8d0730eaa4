// The program's exit codes (the README lists them).
#pragma once

namespace kv::core {

inline constexpr int kExitClean = 0;        // the run did what it was asked
inline constexpr int kExitUsage = 2;        // an option cannot be used
inline constexpr int kExitFailed = 3;       // the target, the data folder or the scan failed
inline constexpr int kExitNoWindow = 4;     // the window was asked for; this build has none
inline constexpr int kExitScanRefused = 5;  // no scan: the main rule file is missing or unreadable
inline constexpr int kExitFixIncomplete = 6;  // some problems could not be fixed
inline constexpr int kExitFirstStart = 7;     // asked to scan or fix, the first start only set up

}  // namespace kv::core
