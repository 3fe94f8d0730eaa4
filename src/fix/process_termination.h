// Ending the processes that run a file. The target is an installation on
// disk, not a running system: nothing of it runs, so there is never a
// process to end.
#pragma once

#include <string_view>

namespace kv::fix {

// What the caller shows when a step needed a process ended.
inline constexpr std::string_view kNoRunningProcesses = "no running processes on an offline installation";

// Whether processes whose executable matches the pattern were ended: never,
// as the target's process snapshot is empty.
inline bool TerminateFileProcesses(std::string_view /*pathPattern*/) { return false; }

}  // namespace kv::fix
