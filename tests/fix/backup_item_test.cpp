/*
 * Backs up a file, a folder, a registry key and a registry value from the built "backups"
 * installation into password-protected zip archives in its recovery folder, then checks each
 * archive with an outside unzip tool and with the project's reader: its entries, and the keys of
 * the index it carries. A second test checks that a key backup takes its subkeys along and that a
 * missing file yields no archive and no failure. A third checks that the packer refuses to pack
 * without an output name, and that an empty password turns encryption off.
 */
#include "fix/backup_item.h"

#include <gtest/gtest.h>

#include "fix/archive_packer.h"
#include "fix/backup_installation.h"
#include "fix/unzip_tool.h"
#include "platform/reg_text.h"

namespace kv::fix {
namespace {

using platform::RegRoot;
using test::archiveIndex;
using test::entryNames;

// Order of the keys in section Main1 of every index; keyNames is compared against this whole
// vector, so a key written in another position fails the test as surely as a missing one.
const std::vector<std::string> kToolKeyOrder = {"Product", "Description", "Date", "Type",
                                                "Source",  "File",        "Destination"};

// All four cases share one installation and one recovery folder and pass the same name, so each
// backup takes the next free archive name: SystemTools.zip, then SystemTools1.zip up to
// SystemTools3.zip, as the check after the loop expects.
TEST(BackupItem, EveryKindWritesItsArchiveAndIndex) {
  test::BackupInstallation image;
  const struct {
    const char* name;
    TBackupItemKind kind;
    const char* path;
    const char* key;
    const char* value;
    bool view64;
    std::set<std::string> entries;
    const char* type;
    std::string file;
    const char* destination;
  } cases[] = {
      {"file", TBackupItemKind::File, "C:\\Windows\\evil.exe", "", "", false,
       {"evil.exe", "evil.exe:Zone.Identifier", "tvRecovery.ini"}, "File", "C:\\Windows\\evil.exe", "C:\\Windows\\"},
      {"folder", TBackupItemKind::Directory, "C:\\Users\\Jane\\AppData\\Roaming\\FunBar\\Sub", "", "", false,
       {"Users/Jane/AppData/Roaming/FunBar/Sub/", "Users/Jane/AppData/Roaming/FunBar/Sub/deep.txt", "tvRecovery.ini"},
       "Directory", "*", "C:\\Users\\Jane\\AppData\\Roaming\\FunBar\\Sub"},
      {"key", TBackupItemKind::RegistryKey, "", "SOFTWARE\\FunBar", "", true, {"tvRecovery.reg", "tvRecovery.ini"},
       "Registry", (image.recovery() / "tvRecovery.reg").string(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar"},
      {"value", TBackupItemKind::RegistryValue, "", "SOFTWARE\\FunBar32", "Path", false,
       {"tvRecovery.reg", "tvRecovery.ini"}, "Registry", (image.recovery() / "tvRecovery.reg").string(),
       "HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar32\\Path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every field is set in every case, even ones the kind ignores, such as RootKey for a file or
    // Path for a key.
    TBackupItem item(image.target(), c.kind, image.recovery(), "System Tools", "Internals", "plumtide");
    item.Path = c.path;
    item.RootKey = RegRoot::LocalMachine;
    item.KeyPath = c.key;
    item.ValueName = c.value;
    item.View64 = c.view64;
    // An empty path means no archive was written; Failure then holds the reason, which is printed
    // when the assertion stops the case.
    const std::filesystem::path archive = item.Backup();
    ASSERT_FALSE(archive.empty()) << item.Failure();
    EXPECT_EQ(archive.parent_path(), image.recovery());
    // Zero from the outside tool means it could open and test every entry with the password.
    EXPECT_EQ(test::unzipTest(archive, "plumtide"), 0);
    const ZipArchiveReader reader(archive, "plumtide");
    EXPECT_EQ(entryNames(reader), c.entries);
    const config::IniFile index = archiveIndex(reader);
    EXPECT_EQ(index.keyNames("Main1"), kToolKeyOrder);
    EXPECT_EQ(index.read("Main1", "Type"), c.type);
    EXPECT_EQ(index.read("Main1", "Source"), archive.string());
    // File and folder backups keep the source path or "*" here; registry backups keep where
    // tvRecovery.reg sat in the recovery folder.
    EXPECT_EQ(index.read("Main1", "File"), c.file);
    EXPECT_EQ(index.read("Main1", "Destination"), c.destination);
  }
  // Exactly the four numbered archives, and nothing else, are left in the recovery folder.
  EXPECT_EQ(image.recoveryFiles(),
            (std::set<std::string>{"SystemTools.zip", "SystemTools1.zip", "SystemTools2.zip", "SystemTools3.zip"}));
}

// Key backup in the 64-bit view, then a backup of a file that is not on the target.
TEST(BackupItem, KeyBackupHoldsSubkeysAndNothingMissingIsWritten) {
  test::BackupInstallation image;
  TBackupItem key(image.target(), TBackupItemKind::RegistryKey, image.recovery(), "FunBar", "", "plumtide");
  key.KeyPath = "SOFTWARE\\FunBar";
  key.View64 = true;
  const ZipArchiveReader reader(key.Backup(), "plumtide");
  // Only the key path of each parsed operation is kept, so the set shows that subkeys two levels
  // down were exported too.
  const auto ops = platform::parseRegText(reader.read("tvRecovery.reg"));
  std::set<std::string> keys;
  for (const auto& op : ops) keys.insert(op.keyPath);
  EXPECT_EQ(keys, (std::set<std::string>{"SOFTWARE\\FunBar", "SOFTWARE\\FunBar\\Toolbar",
                                         "SOFTWARE\\FunBar\\Toolbar\\Buttons"}));

  TBackupItem gone(image.target(), TBackupItemKind::File, image.recovery(), "Gone", "", "plumtide");
  gone.Path = "C:\\Windows\\gone.exe";
  // A missing source is not a failure: no archive path and an empty Failure.
  EXPECT_TRUE(gone.Backup().empty());
  EXPECT_TRUE(gone.Failure().empty());
  // Only the key backup's archive exists; the missing file left nothing behind.
  EXPECT_EQ(image.recoveryFiles(), std::set<std::string>{"FunBar.zip"});
}

TEST(ArchivePacker, RefusesToPackWithoutAnOutputName) {
  test::BackupInstallation image;
  const platform::FileOps files(image.target().drives());
  TZipArchivePacker packer(files);
  // A non-empty password is accepted and turns encryption on.
  EXPECT_TRUE(packer.SetPassword("plumtide"));
  EXPECT_TRUE(packer.Encrypted());
  packer.AddFile("C:\\Windows\\evil.exe");
  // Pack must throw PackError with this exact text when no output name was set; returning normally
  // reaches FAIL.
  try {
    packer.Pack();
    FAIL() << "packed without an output name";
  } catch (const PackError& e) {
    EXPECT_STREQ(e.what(), "No output filename specified!");
  }
  // An empty password is rejected and turns encryption off again.
  EXPECT_FALSE(packer.SetPassword(""));
  EXPECT_FALSE(packer.Encrypted());
}

}  // namespace
}  // namespace kv::fix
