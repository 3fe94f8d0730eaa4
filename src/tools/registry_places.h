// Where the inspection lists read a key: every installation in every view
// its key has (each marked when the target shows the key in two views) or
// every user hive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/windows_target.h"
#include "scan/registry_locations.h"

namespace kv::tools {

// The installations and user hives of the target, as the registry rules
// place themselves.
scan::RegistryScope scopeOf(const platform::WindowsTarget& target);

// One place of a key: where it is read and how the list names it.
struct KeyPlace {
  scan::RegistryLocation location;
  std::string prefix;    // the user hive, or a further installation's prefix + "SYSTEM"
  std::string user;      // the hive below HKEY_USERS; empty for the machine
  std::string viewMark;  // "32-bit" or "64-bit" when the key has both views
};

// The places of `key` (below a hive root, no leading backslash): for the
// machine every installation in every view its key has, for users every
// user hive. A view without the key is left out when the other has it.
std::vector<KeyPlace> keyPlaces(const platform::WindowsTarget& target, const scan::RegistryScope& scope, bool user,
                                std::string_view key);

}  // namespace kv::tools
