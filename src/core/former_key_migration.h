// Settings kept under the company's former name move to the current one.
#pragma once

#include "platform/registry.h"

namespace kv::core {

inline constexpr const char* kFormerProductKey = "SOFTWARE\\Orvane Software\\TarvexKnV";

// In HKLM and then HKCU of the program's own registry: a key under the former
// name is copied with all its values and subkeys into the product key and
// then deleted. A value the product key already holds is newer and stays, so
// a former key that could not be deleted never overwrites later settings.
// False when something could not be moved; the former key then stays.
bool migrateFormerProductKey(platform::Registry& registry);

}  // namespace kv::core
