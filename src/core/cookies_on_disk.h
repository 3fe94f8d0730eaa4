// The cookies the browsers of the target hold, as the cookie exclusion page
// offers them.
#pragma once

#include <string>
#include <vector>

#include "platform/windows_target.h"

namespace kv::core {

// Every cookie of every browser profile, named as the cookie exclusions
// name it (Host + Path + Name); sorted, each once (without regard to case).
std::vector<std::string> cookiesOnDisk(const platform::WindowsTarget& target);

}  // namespace kv::core
