// The scheduled scan: its name, its parameters ("/AUTOCHECK", " /AUTOFIX",
// " /AUTOCLOSE") and how they change, the command the host runs, and the
// status shown for it, read from what the service manager says of the
// timer and its service.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"

namespace kv::core {

inline constexpr const char* kScheduledScanName = "Tarvex - Kolvane -  Scheduled Task";

// "/AUTOCHECK", then " /AUTOFIX" and " /AUTOCLOSE" for the checked boxes.
std::string newScheduledParameters(bool autoFix, bool autoClose);
// Appends " /AUTOCHECK" when it is missing; adds " /AUTOFIX" when `autoFix`
// and missing, or deletes exactly "/AUTOFIX" (the blank before it stays)
// when not `autoFix` and present; likewise "/AUTOCLOSE". Upper case decides.
std::string updatedScheduledParameters(std::string parameters, bool autoFix, bool autoClose);
bool hasScheduledParameter(std::string_view parameters, std::string_view name);

// The program without a window over this run's target (its drives as
// "--target" for C: and "--drive" for the others) and data folder, then
// each blank-separated parameter.
std::vector<std::string> scheduledCommand(const std::filesystem::path& executable, const platform::DriveMap& drives,
                                          const std::filesystem::path& dataFolder, std::string_view parameters);
// The parameters of such a command: its arguments after "/taskbarhide",
// joined with blanks; all but the program when that switch is missing.
std::string scheduledParameters(const std::vector<std::string>& command);
// The command with its parameters replaced and the rest kept; without
// "/taskbarhide" only the program is kept and the switch follows it.
std::vector<std::string> withScheduledParameters(std::vector<std::string> command, std::string_view parameters);

using UnitProperties = std::map<std::string, std::string, std::less<>>;

// The message key of the job's status from `systemctl show` of its timer
// (LoadState, ActiveState, UnitFileState, NextElapseUSecRealtime,
// LastTriggerUSec) and its service (ActiveState, Result).
std::string scheduledStatusKey(const UnitProperties& timer, const UnitProperties& service, bool hasTriggers);
// The properties `scheduledStatusKey` reads, for `systemctl show --property=`.
inline constexpr const char* kTimerProperties =
    "LoadState,ActiveState,UnitFileState,NextElapseUSecRealtime,LastTriggerUSec";
inline constexpr const char* kServiceProperties = "ActiveState,Result";

// A timestamp property as shown; empty when systemd has none ("n/a", "0").
std::string scheduledTimeText(const UnitProperties& properties, std::string_view name);

}  // namespace kv::core
