/*
 * Converts one backup between its INI section and a TBackupFile. ReadBackupFile fills each field
 * from one key, using a fallback text when the key is missing. WriteBackupFile writes the same
 * keys back under the archive's name. The type table links the "Type" text to the enum in both
 * directions, so a cached section reads back as the item it was written from.
 */
#include "fix/backup_file.h"

#include "platform/text_codec.h"

namespace kv::fix {
namespace {

struct TypeName {
  TBackupFileType type;
  std::string_view name;
};
// The first entry is also the fallback both ways: an unknown name reads as bftFile, and a value
// outside the table writes as "File".
constexpr TypeName kTypeNames[] = {{bftFile, "File"}, {bftFolder, "Directory"}, {bftRegistry, "Registry"}};

TBackupFileType typeFromName(std::string_view name) {
  for (const TypeName& t : kTypeNames)
    if (platform::equalsNoCase(t.name, name)) return t.type;
  return bftFile;
}

std::string readOr(const config::IniFile& ini, std::string_view section, std::string_view key,
                   std::string_view fallback, bool emptyToo) {
  std::optional<std::string> value = ini.read(section, key);
  // With emptyToo, a key written as "Product=" gives the fallback; without it the empty text is
  // kept as the value.
  if (!value || (emptyToo && value->empty())) return std::string(fallback);
  return std::move(*value);
}

}  // namespace

std::string TBackupFile::DisplayName() const { return BareName(Filename); }

std::string_view BackupTypeName(TBackupFileType type) {
  for (const TypeName& t : kTypeNames)
    if (t.type == type) return t.name;
  return kTypeNames[0].name;
}

TBackupFile ReadBackupFile(const config::IniFile& ini, std::string_view section, std::string archiveName) {
  TBackupFile item;
  item.BFile = std::move(archiveName);
  item.Filename = readOr(ini, section, "File", "", false);
  item.Product = readOr(ini, section, "Product", "Unknown", true);
  item.Date = readOr(ini, section, "Date", "No date specified", false);
  item.Description = readOr(ini, section, "Description", "No description", true);
  item.Destination = readOr(ini, section, "Destination", "No destination", false);
  item.BackupType = typeFromName(readOr(ini, section, "Type", "File", false));
  return item;
}

void WriteBackupFile(config::IniFile& cache, const TBackupFile& item) {
  // Erasing first means keys the cache held beyond the six written below do not survive a rewrite.
  cache.eraseSection(item.BFile);
  cache.write(item.BFile, "File", item.Filename);
  cache.write(item.BFile, "Product", item.Product);
  cache.write(item.BFile, "Description", item.Description);
  cache.write(item.BFile, "Date", item.Date);
  cache.write(item.BFile, "Destination", item.Destination);
  cache.write(item.BFile, "Type", BackupTypeName(item.BackupType));
}

std::string BareName(std::string_view path) {
  // Either separator counts. With none, the whole text is the name; a trailing separator gives "",
  // as "C:\a\" does.
  const std::size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace kv::fix
