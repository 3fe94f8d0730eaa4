// One backup as the recovery list shows it, read from an archive's index
// "tvRecovery.ini" or from the list's cache "Overview.ini".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/ini_file.h"
#include "fix/backup_date.h"

namespace kv::fix {

enum TBackupFileType { bftFile, bftFolder, bftRegistry };

struct TBackupFile {
  std::string BFile;     // the archive's file name, without folder
  std::string Filename;  // the index's "File"
  std::string Date;      // as written
  std::string Description;
  std::string Destination;
  std::string Product;
  TBackupFileType BackupType = bftFile;

  std::optional<BackupTime> Date2() const { return ParseBackupDate(Date); }
  // The bare name of Filename.
  std::string DisplayName() const;
  bool operator==(const TBackupFile&) const = default;
};

// "File", "Directory", "Registry".
std::string_view BackupTypeName(TBackupFileType type);

// One section of an index or of the cache, with the defaults for missing
// keys ("Unknown" and "No description" also stand in for empty ones).
TBackupFile ReadBackupFile(const config::IniFile& ini, std::string_view section, std::string archiveName);
// The cache section of `item`, named by its archive, written afresh.
void WriteBackupFile(config::IniFile& cache, const TBackupFile& item);

// The last name of a Windows or host path ("C:\a\b.txt" gives "b.txt").
std::string BareName(std::string_view path);

}  // namespace kv::fix
