// The scheduled updater task: a systemd user timer whose service runs the
// updater unattended, as the scheduled scan runs the program. Like that
// one it is made without a trigger; the user adds one by editing the timer.
#pragma once

#include <filesystem>

#include "platform/user_timer.h"

namespace kv::core {

inline constexpr const char* kScheduledUpdateName = "Tarvex - Kolvane Updater -  Scheduled Task";

// The updater of `programFolder` with "/autoupdate /autoclose" for the data
// folder, and no calendar.
platform::ScheduledJob scheduledUpdateJob(const std::filesystem::path& programFolder,
                                          const std::filesystem::path& dataFolder);

}  // namespace kv::core
