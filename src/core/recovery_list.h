// What the recovery page and the command-line recovery switches share beside
// opening the backup list and restoring or purging one backup (both in
// core/session_operations.h): the age of old backups, where a backup goes
// back to, and which backups stand for their archive.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/session.h"
#include "fix/backup_manager.h"
#include "tools/registry_edit.h"

namespace kv::core {

// Where the system tools back up what they change, with the session's
// archive password, so that the recovery page can restore it.
tools::ToolBackups toolBackups(const Session& s);
// Days after which a backup counts as old ("RecoveryAged").
int recoveryAgedDays(const Session& s);
// The file for a file backup, the folder or key otherwise.
std::string backupLocation(const fix::TBackupFile& item);
// The indexes with one backup per archive: an archive whose index holds
// several backups is listed once for each, and is restored or purged whole.
std::vector<std::size_t> onePerArchive(const fix::TBackupList& list, const std::vector<std::size_t>& indexes);

}  // namespace kv::core
