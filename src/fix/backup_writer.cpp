#include "fix/backup_writer.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <exception>

#include "fix/archive_names.h"
#include "fix/archive_packer.h"
#include "fix/backup_index.h"

namespace kv::fix {
namespace {

namespace fs = std::filesystem;

// Backups hold other people's files: the folder is the account's alone.
void createPrivateFolder(const fs::path& folder) {
  if (fs::is_directory(folder)) return;
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path());
  if (fs::create_directory(folder)) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

// Test hook: KV_TEST_KILL_AFTER_ARCHIVES=N in the environment kills the
// process right after its N-th archive is complete, so that a test can stop a
// fix at a known point in its middle rather than at a guessed moment.
void testHookArchiveWritten() {
  static const long killAfter = [] {
    const char* value = std::getenv("KV_TEST_KILL_AFTER_ARCHIVES");
    return value ? std::strtol(value, nullptr, 10) : 0L;
  }();
  static std::atomic<long> written = 0;
  if (killAfter > 0 && ++written == killAfter) ::raise(SIGKILL);
}

}  // namespace

BackupOutcome WriteBackupArchive(const platform::FileOps& files, const BackupContent& content,
                                 const std::function<config::IniFile(const fs::path&)>& index) {
  BackupOutcome outcome;
  fs::path archive;
  try {
    createPrivateFolder(content.folder);
    archive = FirstFreeArchive(content.folder, content.product);
    TZipArchivePacker packer(files);
    packer.SetOutput(archive);
    packer.SetPassword(content.password);
    packer.SetRecurse(true);
    packer.SetStoreFolderNames(content.folderTree);
    if (!content.windowsPath.empty()) packer.AddFile(content.windowsPath);
    if (!content.registryExport.empty())
      packer.AddData(std::string(kRecoveryExportName), content.registryExport);
    packer.AddData(std::string(kRecoveryIndexName), IndexFileBytes(index(archive)));
    packer.Pack();
    outcome.archive = archive;
    testHookArchiveWritten();
  } catch (const std::exception& e) {
    outcome.failure = "cannot back up " + (content.windowsPath.empty() ? content.product : content.windowsPath) +
                      " into " + (archive.empty() ? content.folder : archive).string() + ": " + e.what();
    std::error_code ignored;
    if (!archive.empty()) fs::remove(archive, ignored);
  }
  return outcome;
}

bool BackupSourceExists(const platform::FileOps& files, const std::string& windowsPath, bool folder) {
  const auto info = files.info(windowsPath);
  // A link or junction is never followed: nothing of it can be kept.
  return info && info.value().isDirectory() == folder &&
         (info.value().attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace kv::fix
