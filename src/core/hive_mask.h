// Which hives beside the target's machine hives and its current user a run
// mounts: the other users' hives and those of further installations. The
// switches "allhives", "externalhives", "userhives" and "nouserhives" (each
// with "/" or "-") and the tweak "DisableUserHivesLoading" decide; a
// pre-installation target always brings the further installations in.
#pragma once

#include <filesystem>
#include <string>

#include "core/command_line.h"
#include "platform/registry.h"

namespace kv::core {

inline constexpr const char* kHiveManagerKey = "SOFTWARE\\Brenwick Limited\\HiveManager";

struct HiveMask {
  bool otherUsers = false;          // bit 1
  bool otherInstallations = false;  // bits 2 and 4
};

HiveMask computeHiveMask(const CommandLine& commandLine, bool disableUserHivesTweak);

// Records `executable` in the multi-string "Apps" of the hive manager's key
// (HKLM of the program's own registry), once.
void registerHiveManagerApp(platform::Registry& ownRegistry, const std::filesystem::path& executable);

}  // namespace kv::core
