/*
 * Backs up one scan result into an archive before it is fixed. BackupResult works out what to keep
 * from the kind: for a registry item it finds the source with RegistrySourceOfResult and exports
 * it; for a file or folder it builds the Windows path and checks that it exists. A source that is
 * not there gives sourceMissing and writes no archive. Otherwise WriteBackupArchive writes the
 * archive and calls back so the index can be completed and written by FixIndexFile. Exceptions are
 * turned into a failure text.
 */
#include "fix/recover_manager.h"

#include <chrono>
#include <exception>

#include "fix/backup_file.h"
#include "fix/backup_index.h"
#include "fix/backup_writer.h"
#include "fix/registry_backup.h"

namespace kv::fix {
namespace {

// Indexed by the enum's underlying value, so the order must stay Registry, File, Directory.
constexpr const char* kKindNames[] = {"Registry", "File", "Directory"};

// Text up to and including the last backslash: "C:\a\b.txt" gives "C:\a\"; a name with no
// backslash gives an empty string.
std::string folderOf(const std::string& windowsPath) {
  const auto slash = windowsPath.rfind('\\');
  return slash == std::string::npos ? std::string() : windowsPath.substr(0, slash + 1);
}

// Root, key and the value part the result names: the value up to "!=" for
// a change. The scan's keys begin and end with a backslash; any other key is
// joined the same way, so that the destination names what the backup holds.
std::string registryDestination(const scan::TMyScanResult& item) {
  std::string value = item.FValue;
  if (item.FFixType == scan::ftRegistryChange) value = value.substr(0, value.find("!="));
  const std::string key = platform::joinKeyPath(platform::splitKeyPath(item.FKey));
  // An empty key path puts the value straight after the root, with no doubled backslash.
  return platform::rootLongName(item.FRootKey) + "\\" + (key.empty() ? "" : key + "\\") + value;
}

}  // namespace

BackupOutcome TRecoverManager::BackupResult(TBackupKind kind, const scan::TMyScanResult& item) const {
  try {
    const platform::FileOps files(target_.drives());
    // Folder, product and password are set here; the export, path and tree flag are filled in per
    // kind below.
    BackupContent content{recoveryFolder_, item.FProduct, password_, {}, false, {}};
    BackupIndex index{item.FProduct, item.FUsage, BackupDateText(std::chrono::system_clock::now()),
                      kKindNames[static_cast<int>(kind)], {}, {}, {}};
    if (kind == TBackupKind::Registry) {
      const auto source = RegistrySourceOfResult(item);
      // A result that names no registry place is a failure, not a missing source, because it
      // cannot be backed up at all.
      if (!source) return {{}, false, "the result " + item.DisplayName() + " names nothing in the registry"};
      auto exported = ExportForBackup(target_.registry(), *source);
      // nullopt means the key or value is absent, so there is nothing to keep and no failure.
      if (!exported) return {{}, true, {}};
      content.registryExport = std::move(*exported);
      index.file = (recoveryFolder_ / kRecoveryExportName).string();
      index.destination = registryDestination(item);
    } else {
      const bool folder = kind == TBackupKind::Directory;
      // The file name is appended to FPath with no separator added.
      content.windowsPath = folder ? item.FPath : item.FPath + item.FFilename;
      content.folderTree = folder;
      if (!BackupSourceExists(files, content.windowsPath, folder)) return {{}, true, {}};
      // "*" stands for the whole folder tree in the index.
      index.file = folder ? "*" : BareName(item.FFilename);
      // When FPath is empty, the folder is taken from FFilename, which then has to carry its path.
      index.destination = item.FPath.empty() ? folderOf(item.FFilename) : item.FPath;
    }
    // The callback runs once the archive's path is known; a registry index keeps no source because
    // its file already names the export.
    return WriteBackupArchive(files, content, [&](const std::filesystem::path& archive) {
      if (kind != TBackupKind::Registry) index.source = archive.string();
      return FixIndexFile(index);
    });
  } catch (const std::exception& e) {
    // Any std::exception from the steps above ends here, so callers only need to check the
    // outcome.
    return {{}, false, "cannot back up " + item.DisplayName() + ": " + e.what()};
  }
}

}  // namespace kv::fix
