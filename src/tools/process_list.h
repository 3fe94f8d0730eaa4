// The process list of an installation read from its disk: nothing of it
// runs, so there is nothing to list, end or unload, and no ports are open.
// The list says so plainly rather than look empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::tools {

inline constexpr std::string_view kNotRunningText = "(none: the installation is not running, it was read from its disk)";

// The list's report lines.
std::vector<std::string> ProcessListLines();

}  // namespace kv::tools
