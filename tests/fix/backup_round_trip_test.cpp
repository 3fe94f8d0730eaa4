// The whole way back: the fix backs up a file, a folder tree and a registry
// key of a built installation, the things are removed, and restoring the
// backups brings back the same types and bytes.
#include <gtest/gtest.h>

#include "fix/backup_archives.h"
#include "fix/backup_manager.h"
#include "fix/recover_manager.h"
#include "fix/services_installation.h"
#include "platform/file_ops.h"
#include "support/temp_dir.h"

namespace kv::fix {
namespace {
using namespace platform;

const std::string kFile = "C:\\Program Files\\FunBar\\bar.dll";
const std::string kFolder = "C:\\Users\\Jane\\AppData\\Roaming\\FunBar";
// Content with zero and high bytes, so a text-mode or NUL-terminated copy anywhere between backup
// and restore would show up as a mismatch in expectFile.
const std::vector<std::uint8_t> kDll = {'M', 'Z', 0, 0x90, 0xFF, 0, 'P', 'E'};
// expectFile masks the attributes it reads with kSettableFileAttributes before comparing them with
// this value, so each of these three bits must come back after the restore.
const std::uint32_t kAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;

// Steps run in a set order: parent folders, content, a Zone.Identifier stream, the time, then the
// attributes; the time is set after both writes, which would otherwise move it, and the attributes
// come after every write.
void writeFile(const FileOps& files, const std::string& path, const std::vector<std::uint8_t>& content,
               std::uint32_t attributes) {
  ASSERT_TRUE(files.createFolders(WinPath::parse(path)->parent().str()).ok());
  ASSERT_TRUE(files.replaceFile(path, {reinterpret_cast<const char*>(content.data()), content.size()}).ok());
  ASSERT_TRUE(files.writeStream(path + ":Zone.Identifier", test::bytes("ZoneId=3")).ok());
  // Only the middle time of the three is given; expectFile later compares lastWriteTime with this
  // same value.
  ASSERT_TRUE(files.setTimes(path, {{}, fileTimeFromUnix(test::kEntryTime, 0), {}}).ok());
  ASSERT_TRUE(files.setAttributes(path, attributes).ok());
}

// Checks each thing writeFile set; the path is streamed into every failure so that a mismatch
// names the file.
void expectFile(const FileOps& files, const std::string& path, const std::vector<std::uint8_t>& content,
                std::uint32_t attributes) {
  const auto read = files.readFile(path);
  // A failed fatal assertion returns from this helper only, so the test still goes on to check the
  // other files.
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read.value(), content) << path;
  EXPECT_EQ(files.readStream(path + ":Zone.Identifier").value(), test::bytes("ZoneId=3")) << path;
  const FileInfo info = files.info(path).value();
  EXPECT_EQ(info.attributes & kSettableFileAttributes, attributes) << path;
  EXPECT_EQ(info.lastWriteTime, fileTimeFromUnix(test::kEntryTime, 0)) << path;
}

TEST(BackupRoundTrip, RestoresWhatTheFixBackedUp) {
  test::ServicesInstallation installation;
  kv::test::TempDir recovery;
  {
    // The scope ends this FileOps, and the registry is flushed, before the fix reads the
    // installation.
    const FileOps files(installation.target().drives());
    writeFile(files, kFile, kDll, kAttributes);
    writeFile(files, kFolder + "\\bar.dll", kDll, FILE_ATTRIBUTE_HIDDEN);
    writeFile(files, kFolder + "\\plugins\\deep\\hook.dll", test::bytes("hook"), FILE_ATTRIBUTE_ARCHIVE);
    // An empty folder, to show that the directory backup also keeps folders that hold no file.
    ASSERT_TRUE(files.createFolders(kFolder + "\\empty").ok());
    Registry& reg = installation.target().registry();
    for (const test::StoredValue& v : test::funBarValues())
      reg.setValue(RegRoot::LocalMachine, "SOFTWARE\\" + v.key, v.value);
    reg.flush();
  }

  TRecoverManager backups(installation.target());
  backups.SetRecoveryFolder(recovery.path());
  scan::TMyScanResult file;
  file.FProduct = "FunBar";
  // The file result gives its folder with a trailing backslash and the name in FFilename, while
  // the folder result puts the whole path in FPath.
  file.FPath = "C:\\Program Files\\FunBar\\";
  file.FFilename = "bar.dll";
  scan::TMyScanResult folder;
  folder.FProduct = "FunBar";
  folder.FPath = kFolder;
  scan::TMyScanResult key;
  key.FProduct = "FunBar";
  key.FFixType = scan::ftRegistryKey;
  key.FRootKey = RegRoot::LocalMachine;
  // FKey with a leading backslash plus FValue names the key deleted below under SOFTWARE;
  // AccessBits=64 in the info lines picks the view.
  key.FKey = "\\SOFTWARE";
  key.FValue = "FunBar";
  key.FInfos = {"AccessBits=64"};
  // Each kind is backed up in turn; each one must succeed and name a non-empty archive, or the
  // test stops before anything is deleted.
  for (const auto& [kind, item] : {std::pair{TBackupKind::File, &file}, std::pair{TBackupKind::Directory, &folder},
                                   std::pair{TBackupKind::Registry, &key}}) {
    const BackupOutcome written = backups.BackupResult(kind, *item);
    ASSERT_TRUE(written.ok() && !written.archive.empty()) << written.failure;
  }

  {
    const FileOps files(installation.target().drives());
    // With the originals removed, only the archives can bring them back, so the later checks test
    // the restore and not leftovers.
    ASSERT_TRUE(files.deleteFile(kFile).ok());
    ASSERT_TRUE(files.deleteTree(kFolder).complete());
    ASSERT_TRUE(installation.target().registry().deleteKey(RegRoot::LocalMachine, "SOFTWARE\\FunBar"));
    installation.target().registry().flush();
  }
  // A new target reads the files and hives as the next run would, so nothing still held from
  // before the deletion hides a failed restore.
  installation.reopen();

  // Lists the archives in the recovery folder, opened with the test password; one is expected for
  // each of the three backups.
  TBackupManager list(recovery.path(), test::kPassword);
  list.Refresh();
  ASSERT_EQ(list.Backups().Count(), 3u);
  for (std::size_t i = 0; i < list.Backups().Count(); ++i) {
    // Index i stays valid for the whole loop because the list is only refreshed after it.
    const RecoveryOutcome restored = list.Backups().Restore(i, true, installation.target());
    EXPECT_TRUE(restored.ok()) << list.Backups()[i].BFile << ": " << restored.failure;
  }
  list.Refresh();
  EXPECT_EQ(list.Backups().Count(), 0u) << "each restored archive is deleted";

  // Reopened again so the checks read the restored files and hives back from disk.
  installation.reopen();
  const FileOps files(installation.target().drives());
  expectFile(files, kFile, kDll, kAttributes);
  expectFile(files, kFolder + "\\bar.dll", kDll, FILE_ATTRIBUTE_HIDDEN);
  expectFile(files, kFolder + "\\plugins\\deep\\hook.dll", test::bytes("hook"), FILE_ATTRIBUTE_ARCHIVE);
  // The empty folder must come back as a directory even though no file inside it brings it back.
  EXPECT_TRUE(files.info(kFolder + "\\empty").value().isDirectory());
  const Registry& reg = installation.target().registry();
  for (const test::StoredValue& v : test::funBarValues()) {
    // Every value written at the start is looked up by key and name, and must exist with equal
    // data.
    const auto value = reg.value(RegRoot::LocalMachine, "SOFTWARE\\" + v.key, v.value.name);
    ASSERT_TRUE(value) << v.key << " " << v.value.name;
    EXPECT_EQ(*value, v.value) << v.key << " " << v.value.name;
  }
}

}  // namespace
}  // namespace kv::fix
