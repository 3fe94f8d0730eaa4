#include "fix/backup_restore.h"

#include <optional>
#include <vector>

#include "fix/entry_restore.h"
#include "fix/reg_file_import.h"
#include "fix/zip_archive.h"
#include "platform/file_ops.h"
#include "platform/registry_error.h"
#include "platform/text_codec.h"

namespace kv::fix {
namespace {

RecoveryOutcome restoreRegistry(const ZipArchiveReader& zip, const std::string& archiveName,
                                const TBackupFile& item, platform::WindowsTarget& target) {
  const std::string exportName = item.DisplayName();
  const ZipEntryInfo* entry = nullptr;
  for (const ZipEntryInfo& e : zip.entries())
    if (!e.isFolder() && platform::equalsNoCase(e.name, exportName)) entry = &e;
  if (!entry || exportName.empty())
    return {"restoring " + archiveName + ": the archive holds no registry export \"" + exportName + "\""};

  const std::vector<std::uint8_t> text = zip.read(entry->name);
  platform::ImportResult imported = ImportRegText(text, target.registry(), target.ansiCodePage());
  // What was applied reaches the hives even when other operations failed,
  // so that the files on disk and the registry in memory agree.
  try {
    target.registry().flush();
  } catch (const platform::RegistryError& e) {
    imported.failures.push_back(e.what());
  }
  if (imported.ok()) return {};
  return {"restoring " + archiveName + " into the registry: " + JoinFailures(imported.failures)};
}

}  // namespace

RecoveryOutcome RestoreBackup(const std::filesystem::path& archive, const std::string& password,
                              const TBackupFile& item, platform::WindowsTarget& target) {
  const std::string archiveName = archive.filename().string();
  try {
    const ZipArchiveReader zip(archive, password);
    if (zip.entries().empty()) return {"the archive " + archive.string() + " holds no entries"};
    for (const ZipEntryInfo& entry : zip.entries())
      if (!isSafeEntryName(entry.name))
        return {"the archive " + archive.string() + " holds the unsafe entry \"" + entry.name +
                "\"; nothing restored"};
    const platform::FileOps files(target.drives());
    switch (item.BackupType) {
      case bftFile:
        return RestoreFileEntries(zip, archiveName, item, files);
      case bftFolder:
        return RestoreFolderEntries(zip, archiveName, item, files);
      case bftRegistry:
        return restoreRegistry(zip, archiveName, item, target);
    }
    return {"restoring " + archiveName + ": unknown backup type"};
  } catch (const ZipError& e) {
    return {e.what()};
  }
}

}  // namespace kv::fix
