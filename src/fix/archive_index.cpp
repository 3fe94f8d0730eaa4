/*
 * Finds the recovery index of a backup archive, reads it as an INI file and turns each section
 * into one backup of that archive.
 */
#include "fix/archive_index.h"

#include <algorithm>

#include "config/ini_file.h"
#include "fix/backup_index.h"
#include "platform/text_codec.h"

namespace kv::fix {

std::vector<TBackupFile> ReadArchiveIndex(const ZipArchiveReader& zip, const std::string& archiveName) {
  const std::string indexName(kRecoveryIndexName);
  // The index name is matched without regard to case; the first match is used.
  const auto index = std::find_if(zip.entries().begin(), zip.entries().end(), [](const ZipEntryInfo& e) {
    return platform::equalsNoCase(e.name, kRecoveryIndexName);
  });
  if (index == zip.entries().end()) throw ZipError("the archive holds no index " + indexName);
  // The size in the entry list is checked before any byte is read.
  if (index->size > config::kMaxIniFileSize) throw ZipError("the index " + indexName + " is too large");
  const std::vector<std::uint8_t> bytes = zip.read(index->name);
  const config::IniFile ini = config::IniFile::parse(
      platform::ansiToUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, config::kIniCodePage));
  std::vector<TBackupFile> backups;
  for (const std::string& section : ini.sectionNames()) backups.push_back(ReadBackupFile(ini, section, archiveName));
  if (backups.empty()) throw ZipError("the index " + indexName + " describes no backup");
  return backups;
}

}  // namespace kv::fix
