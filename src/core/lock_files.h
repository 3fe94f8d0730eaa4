// Where this program keeps its lock files: in the account's runtime folder
// ($XDG_RUNTIME_DIR, else the temporary folder), one per thing guarded,
// named by the account and a digest of the thing's real path. Never inside a
// target.
#pragma once

#include <filesystem>
#include <string_view>

namespace kv::core {

// "<kind>-<uid>-<digest>.lock" for `guarded` (a file or folder; its real
// path when it exists).
std::filesystem::path runtimeLockFile(std::string_view kind, const std::filesystem::path& guarded);
// `file` opened for flock, created private to the account and never through
// a link; -1 when it cannot be.
int openLockFile(const std::filesystem::path& file);

}  // namespace kv::core
