// What the recovery page and the command-line recovery switches share: the
// backup list over the session's recovery folder, the age of old backups,
// where a backup goes back to, and restoring or purging one backup.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/session.h"
#include "fix/backup_manager.h"

namespace kv::core {

enum class RecoveryAction { Restore, Purge };

// Not yet refreshed; the password is the configured one.
fix::TBackupManager openBackupManager(const Session& s);
// Days after which a backup counts as old ("RecoveryAged").
int recoveryAgedDays(const Session& s);
// The file for a file backup, the folder or key otherwise.
std::string backupLocation(const fix::TBackupFile& item);
// A restore goes onto the session's target (its hives committed) and
// deletes the archive once it succeeded.
fix::RecoveryOutcome applyRecovery(Session& s, fix::TBackupList& list, std::size_t index, RecoveryAction action);
// The indexes with one backup per archive: an archive whose index holds
// several backups is listed once for each, and is restored or purged whole.
std::vector<std::size_t> onePerArchive(const fix::TBackupList& list, const std::vector<std::size_t>& indexes);

}  // namespace kv::core
