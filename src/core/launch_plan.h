// What "Jump to location" and "Open with user defined application" start
// for a result, decided apart from starting it: a file or folder is shown
// in the host's file manager or given to the user's own program as a host
// path; a registry location goes to the user's registry program, or, since
// no registry editor can open an offline hive, is told to the user.
#pragma once

#include <filesystem>
#include <string>

#include "core/session.h"
#include "platform/drive_map.h"
#include "scan/scan_result.h"

namespace kv::core {

enum class LaunchKind {
  None,          // the result names no place to show
  OpenFolder,    // `folder` in the file manager
  StartHelper,   // `program` with `argument` as its only argument
  TellLocation,  // `location` told to the user
  Unavailable,   // `location` lies on no mapped drive or is gone with its folder
};

struct LaunchPlan {
  LaunchKind kind = LaunchKind::None;
  std::filesystem::path folder;
  std::filesystem::path program;
  std::string argument;
  std::string location;  // as the target names it
};

// The user's own programs for each kind of location, each with the setting
// that turns it on.
// The settings that turn the user's programs on.
inline constexpr const char* kRegistryViewerSetting = "Expert\\Viewer\\HelperUseRegistry";
inline constexpr const char* kFilesViewerSetting = "Expert\\Viewer\\HelperUseFiles";
inline constexpr const char* kFoldersViewerSetting = "Expert\\Viewer\\HelperUseFolders";

struct HelperPrograms {
  bool useRegistry = false;
  bool useFiles = false;
  bool useFolders = false;
  std::filesystem::path registry;
  std::filesystem::path files;
  std::filesystem::path folders;
};

// The settings "Expert\Viewer\HelperUse*" and the programs kept in the
// settings files' section "Helpers".
HelperPrograms readHelperPrograms(const Session& s);
// Writes the three settings and the three programs (into the user's
// settings file).
void writeHelperPrograms(Session& s, const HelperPrograms& helpers);

// The setting that turns the user's program on for a result of this type;
// nullptr for types that name no registry entry, file or folder.
const char* helperSetting(scan::TTarvexFixType type);

// `helperVariant`: "Open with user defined application" rather than "Jump
// to location"; it uses the program only when its setting is on and a
// program is named.
LaunchPlan planLaunch(const scan::TMyScanResult& item, bool helperVariant, const HelperPrograms& helpers,
                      const platform::DriveMap& drives);

}  // namespace kv::core
