/*
 * Builds the updater job: the updater command with automatic update and close, and a
 * default-constructed second member.
 */
#include "core/scheduled_update.h"

#include "update/updater_handover.h"

namespace kv::core {

platform::ScheduledJob scheduledUpdateJob(const std::filesystem::path& programFolder,
                                          const std::filesystem::path& dataFolder) {
  return {update::updaterCommand(programFolder, dataFolder, {.autoUpdate = true, .autoClose = true}), {}};
}

}  // namespace kv::core
