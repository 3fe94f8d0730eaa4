/*
 * Makes one system-tools backup. Backup fills a BackupContent and a BackupIndex according to the
 * item's kind and hands both to WriteBackupArchive. That call asks for the index only once the
 * archive's path is chosen, so Source can name the archive itself. A missing file or folder, or a
 * registry export that yields nothing, ends the call before any archive is written.
 */
#include "fix/backup_item.h"

#include <chrono>
#include <exception>

#include "fix/backup_index.h"
#include "fix/backup_writer.h"
#include "fix/registry_backup.h"

namespace kv::fix {
namespace {

// Indexed by TBackupItemKind, so its order must follow the enum's; both registry kinds are written
// with the type "Registry".
constexpr const char* kKindNames[] = {"File", "Directory", "Registry", "Registry"};

std::string keyName(platform::RegRoot root, const std::string& key) {
  // The key path is split and joined again, then placed after the root's long name and a
  // backslash.
  return platform::rootLongName(root) + "\\" + platform::joinKeyPath(platform::splitKeyPath(key));
}

}  // namespace

std::filesystem::path TBackupItem::Backup() {
  failure_.clear();
  try {
    const platform::FileOps files(target_.drives());
    BackupContent content{folder_, product_, password_, {}, false, {}};
    BackupIndex index{product_, description_, BackupDateText(std::chrono::system_clock::now()),
                      kKindNames[static_cast<int>(kind_)], {}, {}, {}};
    if (kind_ == TBackupItemKind::File || kind_ == TBackupItemKind::Directory) {
      const bool folder = kind_ == TBackupItemKind::Directory;
      // An empty path with failure_ still empty: nothing to back up is not reported as a failure.
      if (!BackupSourceExists(files, Path, folder)) return {};
      content.windowsPath = Path;
      content.folderTree = folder;
      index.file = folder ? "*" : Path;
      // A file's destination is its folder with the trailing backslash: "C:\a\b.txt" gives
      // "C:\a\". A path without a backslash gives "", since npos + 1 wraps to 0.
      index.destination = folder ? Path : Path.substr(0, Path.rfind('\\') + 1);
    } else {
      RegistryBackupSource source{RootKey, KeyPath, {}, View64 ? platform::RegView::View64 : platform::RegView::View32};
      index.destination = keyName(RootKey, KeyPath);
      if (kind_ == TBackupItemKind::RegistryValue) {
        source.value = ValueName;
        index.destination += "\\" + ValueName;
      }
      auto exported = ExportForBackup(target_.registry(), source);
      if (!exported) return {};
      content.registryExport = std::move(*exported);
      // The index names the export by its path in the backup folder, while the archive stores it
      // under the bare name "tvRecovery.reg".
      index.file = (folder_ / kRecoveryExportName).string();
    }
    const BackupOutcome outcome = WriteBackupArchive(files, content, [&](const std::filesystem::path& archive) {
      index.source = archive.string();
      return ToolIndexFile(index);
    });
    failure_ = outcome.failure;
    return outcome.archive;
  } catch (const std::exception& e) {
    failure_ = "cannot back up " + product_ + ": " + e.what();
    return {};
  }
}

}  // namespace kv::fix
