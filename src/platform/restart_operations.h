// File operations that Windows carries out at its next start, kept where
// Windows itself keeps them: the "PendingFileRenameOperations" value of the
// target's Session Manager key, pairs of NT paths, an empty target meaning
// "delete".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace kv::platform {

// (source, target) Win32 paths in order; target empty for a deletion.
std::vector<std::pair<std::string, std::string>> pendingRestartOperations(const Registry& reg);
// Append to the list (the caller flushes the registry). Existing entries,
// including ones other programs left, are kept.
void scheduleDeleteAtRestart(Registry& reg, std::string_view winPath);
void scheduleMoveAtRestart(Registry& reg, std::string_view fromWinPath, std::string_view toWinPath);

}  // namespace kv::platform
