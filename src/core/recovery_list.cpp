/*
 * Recovery helpers that read everything from the session. Backups open on its backup folder with
 * the config's "BackupPassword", or the built-in default when it is unset. One call either
 * restores a backup onto the session's target or purges it, and lists of indexes are thinned to
 * one per archive.
 */
#include "core/recovery_list.h"

#include <set>

#include "core/session_operations.h"
#include "fix/recover_manager.h"

namespace kv::core {

fix::TBackupManager openBackupManager(const Session& s) {
  return fix::TBackupManager(s.backupFolder,
                             s.config->ReadStringDefault("", "BackupPassword", fix::kDefaultBackupPassword));
}

tools::ToolBackups toolBackups(const Session& s) {
  return {s.backupFolder, s.config->ReadStringDefault("", "BackupPassword", fix::kDefaultBackupPassword)};
}

int recoveryAgedDays(const Session& s) {
  return s.config->ReadIntegerDefault("", "RecoveryAged", fix::kDefaultRecoveryAgedDays);
}

std::string backupLocation(const fix::TBackupFile& item) {
  // A file backup's place joins Destination with the bare name of Filename.
  if (item.BackupType == fix::bftFile) return item.Destination + fix::BareName(item.Filename);
  return item.Destination;
}

fix::RecoveryOutcome applyRecovery(Session& s, fix::TBackupList& list, std::size_t index, RecoveryAction action) {
  if (action == RecoveryAction::Restore) return list.Restore(index, true, *s.target);
  return list.Purge(index);
}

std::vector<std::size_t> onePerArchive(const fix::TBackupList& list, const std::vector<std::size_t>& indexes) {
  std::set<std::string> seen;
  std::vector<std::size_t> kept;
  for (const std::size_t index : indexes)
    if (seen.insert(list[index].BFile).second) kept.push_back(index);
  return kept;
}

}  // namespace kv::core
