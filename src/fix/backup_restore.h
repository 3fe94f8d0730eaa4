// Restoring one backup archive onto the target: files and folder trees
// through the target's drives, registry exports into its hives, committed.
#pragma once

#include <filesystem>
#include <string>

#include "fix/recovery_outcome.h"
#include "platform/windows_target.h"

namespace kv::fix {

// Restores every backup the archive's own index describes (the fix writes
// one; several sections are each restored). The archive comes from a store
// anyone may have written to, so all of it is checked before anything is
// written, and it is refused whole, naming the archive and the reason, when
// it cannot be opened, holds no entries or no readable index, holds an entry
// whose name could leave its destination ("..", absolute, drive letter) or
// that none of its backups names, or when a backup would write outside the
// place its index names or over a registry hive (see PlanFileEntries,
// PlanFolderEntries, PlanRegistryImport). Succeeds only when every file,
// stream, attribute and time was written, or every registry operation
// applied and the hives committed.
RecoveryOutcome RestoreBackup(const std::filesystem::path& archive, const std::string& password,
                              platform::WindowsTarget& target);

}  // namespace kv::fix
