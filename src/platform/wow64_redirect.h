// Which keys the 32-bit view of a 64-bit Windows sees in "Wow6432Node".
#pragma once

#include <string>
#include <vector>

#include "platform/hive_file.h"

namespace kv::platform {

// `key` is relative to the SOFTWARE hive's root; the result is where the
// 32-bit view finds it.
KeyPath redirectSoftwareKey(const KeyPath& key);
// `key` is relative to a classes root (a user's classes hive, or
// SOFTWARE\Classes).
KeyPath redirectClassesKey(const KeyPath& key);
// Names of the shared keys directly below `key` (relative to the SOFTWARE
// hive), which the 32-bit view lists beside the redirected subkeys.
std::vector<std::string> sharedSoftwareChildren(const KeyPath& key);

}  // namespace kv::platform
