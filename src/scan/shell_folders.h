// The folders the target's shell names by its "Shell Folders" values: per
// user hive ("Desktop", "Startup", "AppData") and per installation in both
// registry views ("Common Desktop", "Common Programs").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/reg_types.h"
#include "platform/windows_target.h"
#include "scan/registry_locations.h"

namespace kv::scan {

struct ShellFolder {
  std::string path;    // Windows path ending in a backslash
  std::string origin;  // the user hive ("S-1-5-21-...") or the installation's registry prefix
  platform::RegView view = platform::RegView::View32;
};

// Value `name` of every user hive's folders: "User Shell Folders" expanded
// with that user's environment when it is set, else "Shell Folders".
// A missing or empty value names no folder and is left out.
std::vector<ShellFolder> userShellFolders(const platform::WindowsTarget& target, const RegistryScope& scope,
                                          std::string_view name);
// The same for the machine values of every installation in both views; a
// folder both views name is listed once.
std::vector<ShellFolder> commonShellFolders(const platform::WindowsTarget& target, const RegistryScope& scope,
                                            std::string_view name);

}  // namespace kv::scan
