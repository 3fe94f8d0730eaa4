// Restoring one backup archive onto the target: files and folder trees
// through the target's drives, registry exports into its hives, committed.
#pragma once

#include <filesystem>
#include <string>

#include "fix/backup_file.h"
#include "fix/recovery_outcome.h"
#include "platform/windows_target.h"

namespace kv::fix {

// Succeeds only when every file, stream, attribute and time was written, or
// every registry operation applied and the hives committed. An archive that
// cannot be opened, holds no entries, or holds any entry whose name could
// leave its destination ("..", absolute, drive letter) is refused before
// anything is written.
RecoveryOutcome RestoreBackup(const std::filesystem::path& archive, const std::string& password,
                              const TBackupFile& item, platform::WindowsTarget& target);

}  // namespace kv::fix
