#include "core/recovery_list.h"

#include "fix/recover_manager.h"

namespace kv::core {

fix::TBackupManager openBackupManager(const Session& s) {
  return fix::TBackupManager(s.backupFolder,
                             s.config->ReadStringDefault("", "BackupPassword", fix::kDefaultBackupPassword));
}

int recoveryAgedDays(const Session& s) {
  return s.config->ReadIntegerDefault("", "RecoveryAged", fix::kDefaultRecoveryAgedDays);
}

std::string backupLocation(const fix::TBackupFile& item) {
  if (item.BackupType == fix::bftFile) return item.Destination + fix::BareName(item.Filename);
  return item.Destination;
}

fix::RecoveryOutcome applyRecovery(Session& s, fix::TBackupList& list, std::size_t index, RecoveryAction action) {
  if (action == RecoveryAction::Restore) return list.Restore(index, true, *s.target);
  return list.Purge(index);
}

}  // namespace kv::core
