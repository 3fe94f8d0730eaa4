/*
 * Tests backing up files, folders and registry data into zip archives in the recovery folder, with
 * each archive checked by unzip and then read back entry by entry. Each test gets a fresh
 * BackupInstallation and a TRecoverManager that reads that image's target and writes to its
 * recovery folder. backUp runs one BackupResult and checks what every archive must be: it passes
 * unzipTest, holds the tvRecovery.ini index, and is the only file in the recovery folder.
 * expectIndex then checks the index's [Main1] keys, both their values and their order. Registry
 * backups are exported as UTF-16 .reg text, and one test imports that text back to prove the round
 * trip. Missing sources and failed writes leave no archive at all.
 */
#include "fix/recover_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string_view>

#include "fix/backup_installation.h"
#include "fix/unzip_tool.h"
#include "platform/file_attributes.h"
#include "platform/reg_export.h"
#include "platform/reg_text.h"

namespace kv::fix {
namespace {

using platform::RegRoot;
using platform::RegView;
using test::archiveIndex;
using test::entryNames;
using test::unzipList;
using test::unzipTest;

// Dates are checked by their form only.
constexpr const char* kAnyDate = "";

// Turns a braced list into the vector that registryItem takes as its lines.
std::vector<std::string> infos(std::initializer_list<std::string> lines) { return lines; }

// Paths end in a backslash and carry the name separately; folder items pass an empty name.
scan::TMyScanResult fileItem(std::string path, std::string name) {
  scan::TMyScanResult item;
  item.FProduct = "Evil Ware 2.0";
  item.FUsage = "Shows advertising";
  item.FFixType = scan::ftFile;
  item.FPath = std::move(path);
  item.FFilename = std::move(name);
  return item;
}

// Every registry item is under LocalMachine, and its key is written with leading and trailing
// backslashes.
scan::TMyScanResult registryItem(scan::TTarvexFixType type, std::string key, std::string value,
                                 std::vector<std::string> lines = {}) {
  scan::TMyScanResult item;
  item.FProduct = "FunBar";
  item.FUsage = "Toolbar";
  item.FFixType = type;
  item.FRootKey = RegRoot::LocalMachine;
  item.FKey = std::move(key);
  item.FValue = std::move(value);
  item.FInfos = std::move(lines);
  return item;
}

// Skips the first two bytes, which are the FF FE mark checked elsewhere, and joins each pair low
// byte first. For example, FF FE 41 00 gives "A". A trailing odd byte is dropped.
std::string utf16Text(const std::vector<std::uint8_t>& bytes) {
  std::u16string wide;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    wide += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  return platform::utf16ToUtf8(wide);
}

class RecoverManagerTest : public ::testing::Test {
 protected:
  // The recovery folder is set before any test calls BackupResult.
  RecoverManagerTest() : manager_(image_.target()) { manager_.SetRecoveryFolder(image_.recovery()); }

  // Backs up, checks what every archive must be, and returns the entries'
  // reader.
  std::unique_ptr<ZipArchiveReader> backUp(TBackupKind kind, const scan::TMyScanResult& item) {
    const BackupOutcome outcome = manager_.BackupResult(kind, item);
    EXPECT_TRUE(outcome.ok()) << outcome.failure;
    EXPECT_FALSE(outcome.sourceMissing);
    // No archive gives a null reader, which callers stop on with ASSERT_TRUE.
    if (outcome.archive.empty()) return nullptr;
    EXPECT_EQ(unzipTest(outcome.archive, "plumtide"), 0);
    EXPECT_NE(unzipList(outcome.archive).find("tvRecovery.ini"), std::string::npos);
    // Exactly one file in the recovery folder: this backup's archive and nothing left over.
    EXPECT_EQ(image_.recoveryFiles(), std::set<std::string>{outcome.archive.filename().string()});
    struct stat st {};
    EXPECT_EQ(::stat(image_.recovery().c_str(), &st), 0);
    // The recovery folder must be 0700 and the archive 0600, with only the permission bits
    // compared.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(::stat(outcome.archive.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Kept for tests that compare the archive's name or the index's Source key.
    archive_ = outcome.archive;
    return std::make_unique<ZipArchiveReader>(outcome.archive, "plumtide");
  }

  // The keys list gives both the expected values and the exact order of the key names in [Main1].
  // Date is never compared by value, only by its form.
  void expectIndex(const ZipArchiveReader& reader, const std::vector<std::pair<std::string, std::string>>& keys) {
    const config::IniFile index = archiveIndex(reader);
    std::vector<std::string> expectedOrder;
    for (const auto& [key, value] : keys) {
      expectedOrder.push_back(key);
      if (key != "Date") {
        EXPECT_EQ(index.read("Main1", key).value_or("<none>"), value) << key;
      }
    }
    EXPECT_EQ(index.keyNames("Main1"), expectedOrder);
    const std::string date = index.read("Main1", "Date").value_or("");
    constexpr std::string_view kDateForm = "dddd-dd-dd dd:dd:dd";
    // Each 'd' must be a digit and every other character must match exactly. ranges::equal also
    // requires equal length, so an empty or missing Date fails.
    EXPECT_TRUE(std::ranges::equal(date, kDateForm, [](char c, char form) {
      return form == 'd' ? c >= '0' && c <= '9' : c == form;
    })) << date;
  }

  test::BackupInstallation image_;
  TRecoverManager manager_;
  std::filesystem::path archive_;
};

TEST_F(RecoverManagerTest, FileKeepsItsStreamAttributesAndTime) {
  const auto reader = backUp(TBackupKind::File, fileItem("C:\\Windows\\", "evil.exe"));
  ASSERT_TRUE(reader);
  // The name comes from the product "Evil Ware 2.0"; EveryBackupGetsAnArchiveOfItsOwn shows more
  // such names.
  EXPECT_EQ(archive_.filename(), "EvilWare.zip");
  EXPECT_EQ(entryNames(*reader),
            (std::set<std::string>{"evil.exe", "evil.exe:Zone.Identifier", "tvRecovery.ini"}));
  EXPECT_EQ(reader->read("evil.exe"), std::vector<std::uint8_t>({'M', 'Z', ' ', 'e', 'v', 'i', 'l', ' ', 'p', 'r',
                                                                 'o', 'g', 'r', 'a', 'm', '\r', '\n'}));
  const std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\n";
  EXPECT_EQ(reader->read("evil.exe:Zone.Identifier"), std::vector<std::uint8_t>(zone.begin(), zone.end()));
  for (const auto& e : reader->entries()) {
    if (e.name != "evil.exe") continue;
    // Read-only, hidden and system must all be set in the entry's DOS attributes.
    const std::uint32_t rhs = platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_HIDDEN |
                              platform::FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(e.dosAttributes & rhs, rhs);
    EXPECT_EQ(e.modified, 1772600768);  // 2026-03-04 05:06:08 UTC
  }
  // Source is the archive's own path, and Destination is the folder the file came from, with its
  // trailing backslash.
  expectIndex(*reader, {{"Product", "Evil Ware 2.0"},
                        {"Description", "Shows advertising"},
                        {"Date", kAnyDate},
                        {"Type", "File"},
                        {"File", "evil.exe"},
                        {"Source", archive_.string()},
                        {"Destination", "C:\\Windows\\"}});
}

TEST_F(RecoverManagerTest, FolderKeepsItsTreeUnderFullPathsWithoutLinks) {
  const auto funBar = image_.drive() / "Users" / "Jane" / "AppData" / "Roaming" / "FunBar";
  // Links into the tree, one to a folder and one to a file, must not appear as entries.
  std::filesystem::create_directory_symlink(image_.drive() / "Windows", funBar / "WindowsLink");
  std::filesystem::create_symlink(image_.drive() / "Windows" / "evil.exe", funBar / "evil-link.exe");
  scan::TMyScanResult item = fileItem("C:\\Users\\Jane\\AppData\\Roaming\\FunBar\\", "");
  item.FProduct = "FunBar";
  item.FFixType = scan::ftDirectory;
  const auto reader = backUp(TBackupKind::Directory, item);
  ASSERT_TRUE(reader);
  const std::string at = "Users/Jane/AppData/Roaming/FunBar/";
  // Entries are named by their path from the drive root, with forward slashes. Folders end in "/",
  // and an empty folder is stored too.
  EXPECT_EQ(entryNames(*reader), (std::set<std::string>{at, at + "bar.dll", at + "bar.dll:Zone.Identifier",
                                                        at + "Empty/", at + "Sub/", at + "Sub/deep.txt",
                                                        "tvRecovery.ini"}));
  EXPECT_EQ(reader->read(at + "Sub/deep.txt"), std::vector<std::uint8_t>({'d', 'e', 'e', 'p', ' ', 'i', 'n', ' ',
                                                                          't', 'h', 'e', ' ', 't', 'r', 'e', 'e'}));
  for (const auto& e : reader->entries()) {
    if (e.name == at + "bar.dll") {
      // 0x6 is the hidden and system bits of the DOS attributes.
      EXPECT_EQ(e.dosAttributes & 0x6u, 0x6u);
    }
    if (e.isFolder()) {
      // Every folder entry also carries the directory attribute.
      EXPECT_NE(e.dosAttributes & platform::FILE_ATTRIBUTE_DIRECTORY, 0u) << e.name;
    }
  }
  // A folder backup records "*" as its File.
  expectIndex(*reader, {{"Product", "FunBar"},
                        {"Description", "Shows advertising"},
                        {"Date", kAnyDate},
                        {"Type", "Directory"},
                        {"File", "*"},
                        {"Source", archive_.string()},
                        {"Destination", "C:\\Users\\Jane\\AppData\\Roaming\\FunBar\\"}});
}

TEST_F(RecoverManagerTest, KeyBackupHoldsEverySubkeyInTheUnicodeForm) {
  const auto reader = backUp(TBackupKind::Registry,
                             registryItem(scan::ftRegistryKey, "\\SOFTWARE\\", "FunBar", infos({"AccessBits=64"})));
  ASSERT_TRUE(reader);
  EXPECT_EQ(entryNames(*reader), (std::set<std::string>{"tvRecovery.reg", "tvRecovery.ini"}));
  EXPECT_NE(unzipList(archive_).find("tvRecovery.reg"), std::string::npos);
  const auto exported = reader->read("tvRecovery.reg");
  ASSERT_GE(exported.size(), 2u);
  EXPECT_EQ(exported[0], 0xFF);
  EXPECT_EQ(exported[1], 0xFE);
  const std::string text = utf16Text(exported);
  EXPECT_TRUE(text.starts_with("Windows Registry Editor Version 5.00\r\n")) << text;
  for (const char* line : {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar]", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar\\Toolbar]",
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar\\Toolbar\\Buttons]", "\"Caption\"=\"Поиск\""})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // The key list has no Source entry, and expectIndex checks key order, so a registry index must
  // not contain one. File points into the recovery folder.
  expectIndex(*reader, {{"Product", "FunBar"},
                        {"Description", "Toolbar"},
                        {"Date", kAnyDate},
                        {"Type", "Registry"},
                        {"File", (image_.recovery() / "tvRecovery.reg").string()},
                        {"Destination", "HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar"}});
}

// Deleting what was exported and importing the export without a view must
// give back the same data at the same place.
TEST_F(RecoverManagerTest, ValueExportsRestoreWhereTheyWere) {
  // Each case gives the item, the key line expected in the export, and where to read the value
  // back. With AccessBits=32, the export names the Wow6432Node key, while reading goes through
  // View32.
  const struct {
    const char* name;
    scan::TMyScanResult item;
    const char* keyLine;
    const char* key;
    const char* value;
    RegView view;
  } cases[] = {
      {"32-bit view of a 64-bit target",
       registryItem(scan::ftRegistryValue, "\\SOFTWARE\\FunBar32\\", "Path", infos({"AccessBits=32"})),
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\FunBar32]", "SOFTWARE\\FunBar32", "Path", RegView::View32},
      {"data outside the code page",
       registryItem(scan::ftRegistryValue, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\", "FunBar",
                    infos({"AccessBits=64"})),
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]",
       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "FunBar", RegView::View64},
      {"a change names the value before \"!=\"",
       registryItem(scan::ftRegistryChange, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\",
                    "FunBar!=C:\\x.dll", infos({"AccessBits=64"})),
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]",
       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "FunBar", RegView::View64},
      {"a rule's value deletion backs up the value it matched",
       registryItem(scan::ftRegistryRemove, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\", "Fun*",
                    infos({"RootKey=HKEY_LOCAL_MACHINE", "Path=SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\",
                           "Value=Fun*", "ActionValue=FunBar", "Action=ValueDelete", "AccessBits=64"})),
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]",
       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "FunBar", RegView::View64},
      {"a rule's data change backs up the value it changes",
       registryItem(scan::ftRegistryChange, "\\SOFTWARE\\FunBar32\\", "Path",
                    infos({"RootKey=HKEY_LOCAL_MACHINE", "Path=SOFTWARE\\FunBar32\\", "Value=Path",
                           "VerifyData=C:\\x.dll", "Action=ValueChange", "AccessBits=32"})),
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\FunBar32]", "SOFTWARE\\FunBar32", "Path", RegView::View32},
  };
  auto& registry = image_.target().registry();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The value as it stood before the backup, for comparison after the round trip.
    const auto before = registry.value(RegRoot::LocalMachine, c.key, c.value, c.view);
    ASSERT_TRUE(before);
    const BackupOutcome outcome = manager_.BackupResult(TBackupKind::Registry, c.item);
    ASSERT_TRUE(outcome.ok()) << outcome.failure;
    ASSERT_FALSE(outcome.archive.empty());
    EXPECT_EQ(unzipTest(outcome.archive, "plumtide"), 0);
    const auto exported = ZipArchiveReader(outcome.archive, "plumtide").read("tvRecovery.reg");
    const std::string text = utf16Text(exported);
    EXPECT_NE(text.find(c.keyLine), std::string::npos) << text;
    // The text "Keep" must not appear: the export holds only the one value, not the rest of its
    // key.
    EXPECT_EQ(text.find("Keep"), std::string::npos) << "only the one value: " << text;

    registry.deleteValue(RegRoot::LocalMachine, c.key, c.value, c.view);
    ASSERT_FALSE(registry.value(RegRoot::LocalMachine, c.key, c.value, c.view));
    // The import gets no view, so only the key path written in the export decides where the value
    // lands.
    const auto imported = platform::importOperations(registry, platform::parseRegText(exported));
    EXPECT_TRUE(imported.ok());
    EXPECT_EQ(registry.value(RegRoot::LocalMachine, c.key, c.value, c.view), before);
  }
}

TEST_F(RecoverManagerTest, RuleKeyDeletionBacksUpTheSubkeyWithItsTree) {
  // From a rule's Path and Key lines, only SOFTWARE\FunBar\Toolbar is exported with its subkeys.
  // The parent key is not exported, even though the item's own key and pattern point higher.
  const auto reader = backUp(
      TBackupKind::Registry,
      registryItem(scan::ftRegistryKey, "\\SOFTWARE\\", "Fun*",
                   infos({"RootKey=HKLM", "Path=SOFTWARE\\FunBar\\", "Key=Toolbar", "Action=KeyDelete",
                          "AccessBits=64"})));
  ASSERT_TRUE(reader);
  const std::string text = utf16Text(reader->read("tvRecovery.reg"));
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar\\Toolbar\\Buttons]"), std::string::npos) << text;
  EXPECT_EQ(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar]"), std::string::npos) << text;
}

TEST_F(RecoverManagerTest, MissingSourcesWriteNothing) {
  const struct {
    const char* name;
    TBackupKind kind;
    scan::TMyScanResult item;
  } cases[] = {
      {"file", TBackupKind::File, fileItem("C:\\Windows\\", "gone.exe")},
      {"folder named as a file", TBackupKind::File, fileItem("C:\\Users\\Jane\\AppData\\Roaming\\", "FunBar")},
      {"folder", TBackupKind::Directory, fileItem("C:\\Program Files\\Gone\\", "")},
      {"key", TBackupKind::Registry, registryItem(scan::ftRegistryKey, "\\SOFTWARE\\", "Gone")},
      {"value", TBackupKind::Registry, registryItem(scan::ftRegistryValue, "\\SOFTWARE\\FunBar\\", "Gone")},
      {"key of a value", TBackupKind::Registry, registryItem(scan::ftRegistryValue, "\\SOFTWARE\\Gone\\", "Name")},
      {"32-bit key seen from the 64-bit view", TBackupKind::Registry,
       registryItem(scan::ftRegistryValue, "\\SOFTWARE\\FunBar32\\", "Path", infos({"AccessBits=64"}))},
  };
  for (const auto& c : cases) {
    const BackupOutcome outcome = manager_.BackupResult(c.kind, c.item);
    EXPECT_TRUE(outcome.sourceMissing) << c.name;
    // A missing source is not a failure: ok() holds, but no archive is made.
    EXPECT_TRUE(outcome.ok()) << c.name << ": " << outcome.failure;
    EXPECT_TRUE(outcome.archive.empty()) << c.name;
    EXPECT_TRUE(image_.recoveryFiles().empty()) << c.name;
  }
}

TEST_F(RecoverManagerTest, EveryBackupGetsAnArchiveOfItsOwn) {
  scan::TMyScanResult item = fileItem("C:\\Windows\\", "evil.exe");
  item.FProduct = "Foo Bar 2.0";
  std::vector<std::string> names;
  // Repeated backups of one product get numbered names starting at 1. A product of "2.0" gives
  // ".zip", then "1.zip".
  for (int i = 0; i < 3; ++i) names.push_back(manager_.BackupResult(TBackupKind::File, item).archive.filename().string());
  item.FProduct = "2.0";
  for (int i = 0; i < 2; ++i) names.push_back(manager_.BackupResult(TBackupKind::File, item).archive.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"FooBar.zip", "FooBar1.zip", "FooBar2.zip", ".zip", "1.zip"}));
}

TEST_F(RecoverManagerTest, AFailedWriteSaysWhatAndWhereAndLeavesNoArchive) {
  std::filesystem::create_directories(image_.recovery().parent_path());
  // A plain file where the recovery folder belongs makes the archive impossible to write.
  std::ofstream(image_.recovery()) << "a file where the folder belongs";
  const BackupOutcome outcome = manager_.BackupResult(TBackupKind::File, fileItem("C:\\Windows\\", "evil.exe"));
  EXPECT_FALSE(outcome.ok());
  EXPECT_FALSE(outcome.sourceMissing);
  EXPECT_TRUE(outcome.archive.empty());
  // The failure names both the source path and the recovery folder.
  EXPECT_NE(outcome.failure.find("C:\\Windows\\evil.exe"), std::string::npos) << outcome.failure;
  EXPECT_NE(outcome.failure.find(image_.recovery().string()), std::string::npos) << outcome.failure;

  // A name inside the tree that no archive may hold fails the backup as a
  // whole: nothing half written stays.
  std::filesystem::remove(image_.recovery());
  const auto funBar = image_.drive() / "Users" / "Jane" / "AppData" / "Roaming" / "FunBar";
  // A backslash is allowed in a host file name but not in an archive entry name, so the whole
  // folder backup must fail.
  std::ofstream(funBar / "Sub" / "back\\slash.txt") << "x";
  scan::TMyScanResult folder = fileItem("C:\\Users\\Jane\\AppData\\Roaming\\FunBar\\", "");
  const BackupOutcome refused = manager_.BackupResult(TBackupKind::Directory, folder);
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(refused.archive.empty());
  EXPECT_TRUE(image_.recoveryFiles().empty());
}

}  // namespace
}  // namespace kv::fix
