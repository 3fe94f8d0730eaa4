// The recovery list: every backup archive of the backup folder, read through
// the cache "Overview.ini" so that each refresh opens only archives it has
// not seen, grouped by product, restored onto the target or purged.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fix/backup_file.h"
#include "fix/recovery_outcome.h"
#include "platform/windows_target.h"

namespace kv::fix {

inline constexpr const char* kRecoveryCacheName = "Overview.ini";

class TBackupList {
 public:
  std::size_t Count() const { return items_.size(); }
  const TBackupFile& operator[](std::size_t index) const { return items_.at(index); }
  const std::vector<TBackupFile>& Items() const { return items_; }

  // Restores the archive of backup `index` onto `target`: every backup its
  // index describes, as RestoreBackup does. After a success with
  // `deleteArchive`, the archive and its cache section go too. A failed
  // restore keeps the archive; the outcome says what failed and where.
  RecoveryOutcome Restore(std::size_t index, bool deleteArchive, platform::WindowsTarget& target);
  // Deletes the archive of backup `index` and its cache section; fails when
  // the archive is gone already (its section goes at the next Refresh).
  RecoveryOutcome Purge(std::size_t index);

 private:
  friend class TBackupManager;
  void eraseCacheSection(const std::string& archiveName) const;

  std::filesystem::path folder_;
  std::string password_;
  std::vector<TBackupFile> items_;
};

struct TBackupProduct {
  std::string Name;
  int Count = 0;
};

class TBackupProductList {
 public:
  std::size_t Count() const { return items_.size(); }
  const TBackupProduct& operator[](std::size_t index) const { return items_.at(index); }
  const std::vector<TBackupProduct>& Items() const { return items_; }
  // nullptr when no product has exactly this name.
  const TBackupProduct* Find(std::string_view name) const;

 private:
  friend class TBackupManager;
  std::vector<TBackupProduct> items_;
};

// An archive that could not be listed: no index, no backup in its index, or
// not readable. It stays in the folder, is never cached and never restored.
struct DamagedBackup {
  std::string BFile;
  std::string Reason;
};

class TBackupManager {
 public:
  TBackupManager(std::filesystem::path backupFolder, std::string password);

  // Called before each archive the cache does not know is opened.
  std::function<void(std::size_t index, std::size_t count)> OnProgress;

  // Rebuilds the backups, the products and the damaged list; a missing
  // folder lists nothing. Throws std::filesystem::filesystem_error when the
  // folder cannot be listed,
  // config::IniReadError / platform::FileWriteError when the cache cannot be
  // read or saved.
  void Refresh();

  TBackupList& Backups() { return FBackups; }
  const TBackupList& Backups() const { return FBackups; }
  const TBackupProductList& Products() const { return FProducts; }
  const std::vector<DamagedBackup>& Damaged() const { return damaged_; }
  const std::filesystem::path& BackupFolder() const { return FBackups.folder_; }

 private:
  void readArchive(const std::string& name, config::IniFile& cache);
  void rebuildProducts();

  TBackupList FBackups;
  TBackupProductList FProducts;
  std::vector<DamagedBackup> damaged_;
};

}  // namespace kv::fix
