// The host's event log: the system log, which journald keeps. What went wrong
// while nobody may have been watching (a scheduled scan) is kept there.
#pragma once

#include <string_view>

namespace kv::platform {

// Writes one error entry under `source` (the program's name) with the
// process id.
void writeErrorEvent(std::string_view source, std::string_view text);

}  // namespace kv::platform
