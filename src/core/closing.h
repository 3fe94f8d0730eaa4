// What the program saves when it closes. Each step is done on its own: one
// that fails (a settings file that cannot be written) does not keep the
// others (the exclusion files) from being saved.
#pragma once

#include <string>
#include <vector>

#include "core/session.h"

namespace kv::core {

// Saves settings, file-set marks and durations, download folders, exclusion
// files and the product key's closing values, unless "Main\AutoSave" is
// unchecked (then nothing is written). Returns one line per failed step.
std::vector<std::string> saveAtClose(Session& session);

}  // namespace kv::core
