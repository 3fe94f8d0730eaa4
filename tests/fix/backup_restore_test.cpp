// Restoring backups onto a built installation: files with their streams,
// attributes and times, folder trees, registry exports read back from the
// hive file by a new target and by hivex's own tool; and the archives that
// must be refused or kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "fix/backup_archives.h"
#include "fix/backup_manager.h"
#include "fix/services_installation.h"
#include "platform/file_ops.h"
#include "platform/text_codec.h"
#include "support/real_fixtures.h"
#include "support/reg_canonical.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace kv::fix {
namespace {
namespace fs = std::filesystem;
using platform::FILE_ATTRIBUTE_ARCHIVE;
using platform::FILE_ATTRIBUTE_HIDDEN;
using platform::FILE_ATTRIBUTE_READONLY;
using platform::RegRoot;
using platform::RegValue;
using test::Entry;
using test::Index;
using test::ServicesInstallation;

// Content with a zero byte and 0xFF, so a restore that handled it as text or stopped at a nul
// would not match it.
const std::vector<std::uint8_t> kDll = {'M', 'Z', 0, 0x90, 0xFF, 0, 'P', 'E'};

// Each test gets a new services installation as the restore target and its own folder of backup
// archives.
class RestoreTest : public ::testing::Test {
 protected:
  fs::path archive(const std::string& name) const { return backups_.path() / name; }
  platform::FileOps files() { return platform::FileOps(installation_.target().drives()); }

  // Lists the folder and restores the one backup in it.
  RecoveryOutcome restoreOnly(bool deleteArchive = true) {
    // A new manager per call, so only the cache file remains from earlier restores in the same
    // test.
    TBackupManager manager(backups_.path(), test::kPassword);
    manager.Refresh();
    EXPECT_EQ(manager.Backups().Count(), 1u);
    // With deleteArchive set, a successful restore removes the archive and its cache section.
    return manager.Backups().Restore(0, deleteArchive, installation_.target());
  }
  bool cached(const std::string& name) const {
    return config::loadIniFile(backups_.path() / kRecoveryCacheName).hasSection(name);
  }
  // The target and whatever a restore may leave beside it (hive copies).
  kv::test::TreeSnapshot installationTree() const { return kv::test::snapshotTree(installation_.folder()); }
  // Restores the one backup of a hostile archive and expects it refused
  // whole: the reason names the archive and `named`, nothing changed, and
  // the archive stays.
  void expectRefused(const std::string& what, const std::string& named) {
    // Cases reuse the name FunBar.zip and a refused archive keeps its cache section, so the cache
    // is removed to make the list read this archive's index instead of an earlier case's.
    fs::remove(backups_.path() / kRecoveryCacheName);
    const kv::test::TreeSnapshot before = installationTree();
    const RecoveryOutcome restored = restoreOnly();
    EXPECT_FALSE(restored.ok()) << what;
    EXPECT_NE(restored.failure.find("FunBar.zip"), std::string::npos) << what << ": " << restored.failure;
    EXPECT_NE(restored.failure.find(named), std::string::npos) << what << ": " << restored.failure;
    // No path under the installation folder may be added, removed or changed, hive copies beside
    // the target included.
    EXPECT_EQ(kv::test::treeChanges(before, installationTree()), std::vector<std::string>{}) << what;
    EXPECT_TRUE(fs::exists(archive("FunBar.zip"))) << what;
  }

  ServicesInstallation installation_;
  kv::test::TempDir backups_;
};

// Checks a restored file's bytes, that its last write time is the fixed time the test writer gives
// every entry, and, when attributes is not zero, the attributes among those the target can set.
void expectFile(const platform::FileOps& files, const std::string& path, const std::vector<std::uint8_t>& content,
                std::uint32_t attributes) {
  const auto read = files.readFile(path);
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read.value(), content) << path;
  const auto info = files.info(path);
  ASSERT_TRUE(info.ok()) << path;
  EXPECT_EQ(info.value().lastWriteTime, platform::fileTimeFromUnix(test::kEntryTime, 0)) << path;
  if (attributes != 0) {
    // The mask drops attributes the target sets on its own, so only the restored ones are
    // compared; zero skips this check for entries written without attributes.
    EXPECT_EQ(info.value().attributes & platform::kSettableFileAttributes, attributes) << path;
  }
}

TEST_F(RestoreTest, FileComesBackWithItsStreamAttributesAndTime) {
  Index index;
  index.file = "bar.dll";
  index.destination = "C:\\Program Files\\FunBar";
  // Read-only is among them, so the restored file ends read-only and still carries its stream and
  // time.
  const std::uint32_t attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  // The entry named with ":Zone.Identifier" holds the alternate data stream of bar.dll.
  test::writeArchive(archive("FunBarToolbar.zip"),
                     {{"bar.dll", kDll, attributes},
                      {"bar.dll:Zone.Identifier", test::bytes("[ZoneTransfer]\r\nZoneId=3\r\n")},
                      {"tvRecovery.ini", test::indexBytes(index)}});

  const RecoveryOutcome restored = restoreOnly();
  ASSERT_TRUE(restored.ok()) << restored.failure;
  expectFile(files(), "C:\\Program Files\\FunBar\\bar.dll", kDll, attributes);
  const auto stream = files().readStream("C:\\Program Files\\FunBar\\bar.dll:Zone.Identifier");
  ASSERT_TRUE(stream.ok()) << stream.error().message();
  EXPECT_EQ(stream.value(), test::bytes("[ZoneTransfer]\r\nZoneId=3\r\n"));
  // The index is used to place the backup and is never written beside the file.
  EXPECT_FALSE(files().state("C:\\Program Files\\FunBar\\tvRecovery.ini") == platform::PathState::Exists);
  EXPECT_FALSE(fs::exists(archive("FunBarToolbar.zip")));
  EXPECT_FALSE(cached("FunBarToolbar.zip"));
}

// In a folder backup the entry names are relative to the drive root and File is "*"; the tree
// lands under the destination with its streams, attributes, times and empty folders.
TEST_F(RestoreTest, FolderTreeComesBackBelowTheDriveRoot) {
  Index index;
  index.type = "Directory";
  index.file = "*";
  index.destination = "C:\\Users\\Jane\\AppData\\Roaming\\FunBar";
  const std::string base = "Users/Jane/AppData/Roaming/FunBar/";
  test::writeArchive(archive("FunBar.zip"),
                     {{"Users/"},  // a folder above the destination is passed over
                      {base},
                      {base + "bar.dll", kDll, FILE_ATTRIBUTE_HIDDEN},
                      {base + "bar.dll:Zone.Identifier", test::bytes("ZoneId=3")},
                      {base + "plugins/deep/hook.dll", test::bytes("hook")},
                      {base + "empty/"},
                      {"tvRecovery.ini", test::indexBytes(index)}});

  // The archive is kept this time, so the checks at the end can see it and its cache section are
  // still there.
  const RecoveryOutcome restored = restoreOnly(false);
  ASSERT_TRUE(restored.ok()) << restored.failure;
  const std::string folder = "C:\\Users\\Jane\\AppData\\Roaming\\FunBar\\";
  expectFile(files(), folder + "bar.dll", kDll, FILE_ATTRIBUTE_HIDDEN);
  expectFile(files(), folder + "plugins\\deep\\hook.dll", test::bytes("hook"), 0);
  EXPECT_EQ(files().readStream(folder + "bar.dll:Zone.Identifier").value(), test::bytes("ZoneId=3"));
  // An empty folder entry becomes a folder on the target with the entry's time.
  const auto empty = files().info(folder + "empty");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.value().isDirectory());
  EXPECT_EQ(empty.value().lastWriteTime, platform::fileTimeFromUnix(test::kEntryTime, 0));
  // The index is written neither at the drive root nor in the destination.
  for (const char* written : {"C:\\tvRecovery.ini", "C:\\Users\\Jane\\AppData\\Roaming\\FunBar\\tvRecovery.ini"})
    EXPECT_NE(files().state(written), platform::PathState::Exists) << written;
  EXPECT_TRUE(fs::exists(archive("FunBar.zip"))) << "kept when not asked to delete";
  EXPECT_TRUE(cached("FunBar.zip"));
}

// Archives that would write outside their destination, or cannot be placed
// at all: refused as a whole, nothing written, the archive kept.
TEST_F(RestoreTest, RefusesArchivesThatWouldLeaveTheirDestination) {
  struct Case {
    const char* entry;
    const char* type;
    const char* destination;
    bool raw;  // our writer refuses the name itself
  };
  // Cases: names climbing with "..", rooted names and a drive-letter name; in folder backups,
  // entries outside the destination tree, including a sibling whose name begins like it; and file
  // backups whose destination is on a drive the target lacks or is the default "No destination".
  const Case cases[] = {
      {"../escaped.txt", "File", "C:\\Program Files\\FunBar", true},
      {"FunBar/../../escaped.txt", "File", "C:\\Program Files\\FunBar", true},
      {"/escaped.txt", "File", "C:\\Program Files\\FunBar", true},
      {"C:/escaped.txt", "File", "C:\\Program Files\\FunBar", true},
      {"Program Files/FunBar/../../escaped.txt", "Directory", "C:\\Program Files\\FunBar", true},
      {"Windows/System32/escaped.txt", "Directory", "C:\\Program Files\\FunBar", false},
      {"Program Files/FunBarX/escaped.txt", "Directory", "C:\\Program Files\\FunBar", false},
      {"escaped.txt", "Directory", "C:\\Program Files\\FunBar", false},
      {"escaped.txt", "File", "Q:\\FunBar", false},
      {"escaped.txt", "File", "No destination", false},
  };
  for (const Case& c : cases) {
    Index index;
    index.type = c.type;
    // A file backup names its file; a folder backup uses "*".
    index.file = std::string(c.type) == "File" ? "bar.dll" : "*";
    index.destination = c.destination;
    // Every archive also holds an entry that alone would be restored; refusing the whole archive
    // means this one is not written either.
    const std::string good = std::string(c.type) == "File" ? "bar.dll" : "Program Files/FunBar/bar.dll";
    const std::vector<Entry> entries = {
        {good, kDll}, {c.entry, test::bytes("evil")}, {"tvRecovery.ini", test::indexBytes(index)}};
    fs::remove(archive("FunBar.zip"));
    // Archive and cache are removed per case, so each case is listed from its own index.
    fs::remove(backups_.path() / kRecoveryCacheName);
    c.raw ? test::writeRawArchive(archive("FunBar.zip"), entries) : test::writeArchive(archive("FunBar.zip"), entries);

    const RecoveryOutcome restored = restoreOnly();
    EXPECT_FALSE(restored.ok()) << c.entry;
    // The reason names the entry, or the destination that cannot be reached.
    const std::string named = std::string(c.destination).starts_with("C:") ? c.entry : c.destination;
    EXPECT_NE(restored.failure.find(named), std::string::npos) << restored.failure;
    // Not even the destination folder may exist, so the check runs before anything is written.
    EXPECT_FALSE(fs::exists(installation_.drive() / "Program Files" / "FunBar")) << c.entry;
    EXPECT_FALSE(fs::exists(installation_.folder() / "escaped.txt")) << c.entry;
    EXPECT_FALSE(fs::exists(installation_.drive() / "escaped.txt")) << c.entry;
    EXPECT_FALSE(fs::exists(installation_.drive() / "Windows" / "System32" / "escaped.txt")) << c.entry;
    EXPECT_TRUE(fs::exists(archive("FunBar.zip"))) << c.entry;
    // A refused archive keeps its cache section.
    EXPECT_TRUE(cached("FunBar.zip")) << c.entry;
  }
}

TEST_F(RestoreTest, RefusesToWriteThroughALinkOnTheTarget) {
  const fs::path outside = installation_.folder() / "outside";
  fs::create_directories(outside);
  fs::create_directories(installation_.drive() / "Users" / "Jane");
  // AppData on the target is a directory link to a folder outside the drive; writing through it
  // would land in outside.
  fs::create_directory_symlink(outside, installation_.drive() / "Users" / "Jane" / "AppData");
  struct Case {
    const char* type;
    const char* file;
    const char* entry;
  };
  const Case cases[] = {
      {"File", "bar.dll", "bar.dll"},
      {"Directory", "*", "Users/Jane/AppData/Roaming/FunBar/bar.dll"},
  };
  for (const Case& c : cases) {
    Index index;
    index.type = c.type;
    index.file = c.file;
    index.destination = "C:\\Users\\Jane\\AppData\\Roaming\\FunBar";
    fs::remove(backups_.path() / kRecoveryCacheName);
    test::writeArchive(archive("FunBar.zip"), {{c.entry, kDll}, {"tvRecovery.ini", test::indexBytes(index)}});

    const RecoveryOutcome restored = restoreOnly();
    EXPECT_FALSE(restored.ok()) << c.type;
    // Both the file and the folder backup are refused, with a reason naming the linked folder.
    EXPECT_NE(restored.failure.find("C:\\Users\\Jane\\AppData"), std::string::npos) << restored.failure;
    // Nothing reached the link's real folder.
    EXPECT_TRUE(fs::is_empty(outside)) << c.type;
    EXPECT_TRUE(fs::exists(archive("FunBar.zip"))) << c.type;
  }
}

// ------------------------------------------------------------- registry

std::string hexList(const std::vector<std::uint8_t>& data) {
  std::string out;
  char b[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(b, sizeof b, i == 0 ? "%02x" : ",%02x", data[i]);
    out += b;
  }
  return out;
}

// A version 5 registry export: the FF FE byte order mark, then the header and body as UTF-16LE.
std::vector<std::uint8_t> version5(const std::string& body) {
  std::vector<std::uint8_t> out = {0xFF, 0xFE};
  const auto text = platform::utf8ToUtf16LeBytes("Windows Registry Editor Version 5.00\r\n" + body);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// Export of the funBarValues: the first three as multi-string, expandable and qword hex, a name
// and data outside ASCII, a name holding "=", the default value, a dword, two levels of subkeys
// and a hex line continued after a backslash.
std::vector<std::uint8_t> registryExport() {
  const auto& v = test::funBarValues();
  return version5(
      "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar]\r\n"
      "\"Multi\"=hex(7):" + hexList(v[0].value.data) + "\r\n"
      "\"Path\"=hex(2):" + hexList(v[1].value.data) + "\r\n"
      "\"Big\"=hex(b):" + hexList(v[2].value.data) + "\r\n"
      "\"Grüße\"=\"Straße ☃ 東京\"\r\n"
      "\"a=b\"=\"equals\"\r\n"
      "@=\"default\"\r\n"
      "\"Count\"=dword:0000002a\r\n"
      "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar\\Level1]\r\n"
      "\"One\"=\"1\"\r\n"
      "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar\\Level1\\Level2]\r\n"
      "\"Two\"=hex:01,02,\\\r\n  03\r\n\r\n");
}

// File names a path that does not exist on the target, yet the restore below succeeds, so the
// export is taken from the archive's tvRecovery.reg entry.
void writeRegistryBackup(const fs::path& archive, const std::string& destination = "HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar",
                         const std::vector<std::uint8_t>& exported = registryExport()) {
  Index index;
  index.type = "Registry";
  index.file = "/var/lib/Tarvex - Kolvane/Recovery/tvRecovery.reg";
  index.destination = destination;
  test::writeArchive(archive, {{"tvRecovery.reg", exported}, {"tvRecovery.ini", test::indexBytes(index)}});
}

TEST_F(RestoreTest, RegistryExportReachesTheHiveFile) {
  writeRegistryBackup(archive("FunBar.zip"));
  const RecoveryOutcome restored = restoreOnly();
  ASSERT_TRUE(restored.ok()) << restored.failure;
  EXPECT_FALSE(fs::exists(archive("FunBar.zip")));

  // Reopening makes the target read the hive file from disk, so the checks see what was written
  // there.
  installation_.reopen();
  const platform::Registry& reg = installation_.target().registry();
  for (const test::StoredValue& e : test::funBarValues()) {
    const auto value = reg.value(RegRoot::LocalMachine, "SOFTWARE\\" + e.key, e.value.name);
    ASSERT_TRUE(value) << e.key << " " << e.value.name;
    EXPECT_EQ(*value, e.value) << e.key << " " << e.value.name;
  }
  // "a=b" is one name; reading it as a value "a" up to the "=" would leave a value named "a".
  EXPECT_FALSE(reg.value(RegRoot::LocalMachine, "SOFTWARE\\FunBar", "a")) << "the quoted name wins over its \"=\"";

  const fs::path hive = installation_.drive() / "Windows" / "System32" / "config" / "SOFTWARE";
  // hivexregedit reads the hive file with no code of this project, so the values must truly be in
  // the file.
  const auto exported = kv::test::runCommand("hivexregedit --export '" + hive.string() + "' '\\'");
  ASSERT_EQ(exported.status, 0);
  const std::vector<std::string> lines = kv::test::canonicalFromHivexregedit(exported.out);
  for (const test::StoredValue& e : test::funBarValues()) {
    // The tool prints names the hive keeps in its 8-bit form as Latin-1.
    const std::string name = platform::utf8ToAnsi(e.value.name, 1252);
    // Lines as canonicalFromHivexregedit gives them: folded key, tab, folded name, tab, type
    // number, tab, data as uppercase hex.
    std::string line = platform::foldCase(e.key) + "\t" + platform::foldCase(name) + "\t" +
                       std::to_string(e.value.type) + "\t";
    // Each byte as two uppercase hex digits: 0x2a gives "2A".
    for (const std::uint8_t b : e.value.data) line += "0123456789ABCDEF"[b >> 4], line += "0123456789ABCDEF"[b & 15];
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

TEST_F(RestoreTest, ReadOnlyHiveKeepsTheArchiveAndNamesTheHive) {
  const fs::path hive = installation_.drive() / "Windows" / "System32" / "config" / "SOFTWARE";
  // The SOFTWARE hive file is made read-only for everyone, then reopened so the target meets it
  // that way.
  fs::permissions(hive, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  installation_.reopen();
  writeRegistryBackup(archive("FunBar.zip"));

  const RecoveryOutcome restored = restoreOnly();
  EXPECT_FALSE(restored.ok());
  // The reason names the hive file, and the archive and its cache section stay for a later try.
  EXPECT_NE(restored.failure.find(hive.string()), std::string::npos) << restored.failure;
  EXPECT_TRUE(fs::exists(archive("FunBar.zip")));
  EXPECT_TRUE(cached("FunBar.zip"));
  installation_.reopen();
  // Nothing of the export reached the hive.
  EXPECT_FALSE(installation_.target().registry().keyExists(RegRoot::LocalMachine, "SOFTWARE\\FunBar"));
}

// Registry exports that reach past the key or value their index names.
TEST_F(RestoreTest, RefusesRegistryExportsOutsideTheirLocation) {
  const std::string funBar = "HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar";
  const std::string run = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::string ownKey = "\r\n[" + funBar + "]\r\n\"Count\"=dword:0000002a\r\n";
  const std::string ownValue = "\r\n[" + run + "]\r\n\"FunBarUpdater\"=\"c:\\\\funbar.exe\"\r\n";
  struct Case {
    const char* what;
    std::string destination;
    std::vector<std::uint8_t> exported;
    std::string named;  // what the reason must name
  };
  // Each export holds or adds something outside the destination: a second key, a key whose name
  // only begins like the destination, a value of the parent key, the same path under another root,
  // deleting a parent key, and for value backups another value, a subkey or deleting the key; a
  // whole hive, a root key, and bytes that are not a registry export are refused too.
  const Case cases[] = {
      {"a key beside its own", funBar, version5(ownKey + "\r\n[" + run + "]\r\n\"Evil\"=\"c:\\\\evil.exe\"\r\n"), run},
      {"a key whose name only begins like its own", funBar,
       version5(ownKey + "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBarX]\r\n"), "FunBarX"},
      {"a value of the key above", funBar, version5("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"x\"=\"y\"\r\n"),
       "HKEY_LOCAL_MACHINE\\SOFTWARE (its value \"x\")"},
      {"the same path under another root", funBar, version5(ownKey + "\r\n[HKEY_USERS\\.DEFAULT\\SOFTWARE\\FunBar]\r\n"),
       "HKEY_USERS\\.DEFAULT"},
      {"deleting the key above", funBar, version5(ownKey + "\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft]\r\n"),
       "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft"},
      {"a value backup setting another value", run + "\\FunBarUpdater",
       version5(ownValue + "\"Evil\"=\"c:\\\\evil.exe\"\r\n"), "(its value \"Evil\")"},
      {"a value backup making a subkey", run + "\\FunBarUpdater", version5(ownValue + "\r\n[" + run + "\\Sub]\r\n"),
       run + "\\Sub"},
      {"a value backup deleting its key", run + "\\FunBarUpdater", version5(ownValue + "\r\n[-" + run + "]\r\n"), run},
      {"a whole hive", "HKEY_LOCAL_MACHINE\\SOFTWARE", version5(ownKey), "\"HKEY_LOCAL_MACHINE\\SOFTWARE\""},
      {"a root key", "HKEY_CURRENT_USER", version5("\r\n[HKEY_CURRENT_USER\\Software\\FunBar]\r\n"),
       "\"HKEY_CURRENT_USER\""},
      {"no registry export", funBar, test::bytes("[" + funBar + "]\r\n"), "cannot be read"},
  };
  // The archive is rewritten for each case; expectRefused removes the cache itself.
  for (const Case& c : cases) {
    fs::remove(archive("FunBar.zip"));
    writeRegistryBackup(archive("FunBar.zip"), c.destination, c.exported);
    expectRefused(c.what, c.named);
  }
}

// What the fix writes: a key with its subkeys, one value (named as the
// result names it), and keys named where the 32-bit view finds them.
TEST_F(RestoreTest, RegistryExportsWithinTheirLocationAreRestored) {
  const std::string software = "HKEY_LOCAL_MACHINE\\SOFTWARE\\";
  struct Case {
    const char* what;
    std::string destination;
    std::string body;
    std::string key;  // below HKEY_LOCAL_MACHINE, where the value lands
    std::string name;
  };
  // Accepted destinations: key plus value name; a value name followed by "=" and data; a value
  // name that holds backslashes; a trailing backslash for the default value; and a key found under
  // Wow6432Node below the destination.
  const Case cases[] = {
      {"a value", software + "Microsoft\\Windows\\CurrentVersion\\Run\\FunBarUpdater",
       "[" + software + "Microsoft\\Windows\\CurrentVersion\\Run]\r\n\"FunBarUpdater\"=\"x\"\r\n",
       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "FunBarUpdater"},
      {"a changed value named with its data", software + "Tweaks\\Start=%windir%",
       "[" + software + "Tweaks]\r\n\"Start\"=\"x\"\r\n", "SOFTWARE\\Tweaks", "Start"},
      {"a value whose name holds backslashes", software + "SharedDLLs\\C:\\Windows\\evil.dll",
       "[" + software + "SharedDLLs]\r\n\"C:\\\\Windows\\\\evil.dll\"=dword:00000001\r\n", "SOFTWARE\\SharedDLLs",
       "C:\\Windows\\evil.dll"},
      {"a default value", software + "FunBar\\", "[" + software + "FunBar]\r\n@=\"x\"\r\n", "SOFTWARE\\FunBar", ""},
      {"a key of the 32-bit view", software + "FunBar",
       "[" + software + "Wow6432Node\\FunBar\\Deep]\r\n\"Count\"=dword:00000001\r\n", "SOFTWARE\\Wow6432Node\\FunBar\\Deep",
       "Count"},
  };
  for (const Case& c : cases) {
    fs::remove(backups_.path() / kRecoveryCacheName);
    fs::remove(archive("FunBar.zip"));
    writeRegistryBackup(archive("FunBar.zip"), c.destination, version5("\r\n" + c.body));
    const RecoveryOutcome restored = restoreOnly();
    ASSERT_TRUE(restored.ok()) << c.what << ": " << restored.failure;
    installation_.reopen();
    // Read in the 64-bit view, so the key in each case is the path stored in the hive, Wow6432Node
    // included.
    EXPECT_TRUE(installation_.target().registry().value(RegRoot::LocalMachine, c.key, c.name, platform::RegView::View64))
        << c.what;
  }
}

// File and folder backups that would write over a registry hive, or onto a
// file the backup does not hold.
TEST_F(RestoreTest, RefusesFilesOverHivesAndFilesTheBackupDoesNotHold) {
  struct Case {
    const char* what;
    const char* type;
    const char* file;
    const char* destination;
    std::vector<Entry> entries;
    const char* named;
  };
  // Cases write onto machine hives and their logs, a profile's hive and a stream of it, a folder
  // holding a classes hive's log, a File that is a full path outside the destination, and an entry
  // no section of the index names.
  const Case cases[] = {
      {"a machine hive", "File", "SOFTWARE", "C:\\Windows\\System32\\config", {{"SOFTWARE", kDll}},
       "C:\\Windows\\System32\\config\\SOFTWARE"},
      {"a machine hive's log", "File", "system.LOG1", "C:\\Windows\\System32\\config", {{"system.LOG1", kDll}},
       "C:\\Windows\\System32\\config\\system.LOG1"},
      {"a profile's hive", "File", "ntuser.dat", "C:\\Users\\Jane", {{"ntuser.dat", kDll}}, "C:\\Users\\Jane\\ntuser.dat"},
      {"a stream of a profile's hive", "Directory", "*", "C:\\Users\\Jane", {{"Users/Jane/NTUSER.DAT:evil", kDll}},
       "C:\\Users\\Jane\\NTUSER.DAT"},
      {"a folder holding a classes hive's log", "Directory", "*", "C:\\Users\\Jane\\AppData\\Local\\Microsoft",
       {{"Users/Jane/AppData/Local/Microsoft/Windows/UsrClass.dat.LOG2", kDll}},
       "C:\\Users\\Jane\\AppData\\Local\\Microsoft\\Windows\\UsrClass.dat.LOG2"},
      {"the folder of the machine hives", "Directory", "*", "C:\\Windows\\System32\\config",
       {{"Windows/System32/config/SAM", kDll}}, "C:\\Windows\\System32\\config\\SAM"},
      {"a full file name elsewhere than the destination", "File", "C:\\Windows\\System32\\evil.dll",
       "C:\\Program Files\\FunBar", {{"evil.dll", kDll}}, "C:\\Windows\\System32\\evil.dll"},
      {"an entry none of its backups names", "File", "bar.dll", "C:\\Program Files\\FunBar",
       {{"bar.dll", kDll}, {"loader.exe", kDll}}, "\"loader.exe\""},
  };
  for (const Case& c : cases) {
    Index index;
    index.type = c.type;
    index.file = c.file;
    index.destination = c.destination;
    std::vector<Entry> entries = c.entries;
    // The index goes last, after every entry of the case.
    entries.push_back({"tvRecovery.ini", test::indexBytes(index)});
    fs::remove(archive("FunBar.zip"));
    test::writeArchive(archive("FunBar.zip"), entries);
    expectRefused(c.what, c.named);
  }
}

// An index may describe several backups of one archive: each comes back, or
// none when any of them is refused.
TEST_F(RestoreTest, EveryBackupOfAnIndexWithSeveralIsRestoredOrNone) {
  // One archive whose index holds a file backup in Main1 and a registry backup in Main2; the
  // hostile Main2 names a key the export does not hold.
  const std::string file =
      "[Main1]\r\nType=File\r\nFile=bar.dll\r\nDestination=C:\\Program Files\\FunBar\r\n";
  const std::string registry =
      "[Main2]\r\nType=Registry\r\nFile=tvRecovery.reg\r\nDestination=HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar\r\n";
  const std::string hostile =
      "[Main2]\r\nType=Registry\r\nFile=tvRecovery.reg\r\nDestination=HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\r\n";
  test::writeArchive(archive("FunBar.zip"), {{"bar.dll", kDll},
                                             {"tvRecovery.reg", registryExport()},
                                             {"tvRecovery.ini", test::bytes(file + hostile)}});
  TBackupManager refused(backups_.path(), test::kPassword);
  refused.Refresh();
  // One archive lists as two backups, one per section.
  ASSERT_EQ(refused.Backups().Count(), 2u);
  // Restoring either backup restores the whole archive, so the refused Main2 stops Main1 as well.
  const RecoveryOutcome outcome = refused.Backups().Restore(0, true, installation_.target());
  EXPECT_FALSE(outcome.ok());
  EXPECT_NE(outcome.failure.find("SOFTWARE\\Other"), std::string::npos) << outcome.failure;
  // bar.dll was not written: none of the backups came back.
  EXPECT_EQ(files().state("C:\\Program Files\\FunBar\\bar.dll"), platform::PathState::Missing);

  // The archive name is reused with another index, so the cache is removed to make the list read
  // it again.
  fs::remove(backups_.path() / kRecoveryCacheName);
  fs::remove(archive("FunBar.zip"));
  test::writeArchive(archive("FunBar.zip"), {{"bar.dll", kDll},
                                             {"tvRecovery.reg", registryExport()},
                                             {"tvRecovery.ini", test::bytes(file + registry)}});
  TBackupManager both(backups_.path(), test::kPassword);
  both.Refresh();
  // With both sections inside their locations, restoring item 0 brings back the file and the
  // registry values, then deletes the archive.
  const RecoveryOutcome restored = both.Backups().Restore(0, true, installation_.target());
  ASSERT_TRUE(restored.ok()) << restored.failure;
  expectFile(files(), "C:\\Program Files\\FunBar\\bar.dll", kDll, 0);
  installation_.reopen();
  EXPECT_TRUE(installation_.target().registry().value(RegRoot::LocalMachine, "SOFTWARE\\FunBar", "Count"));
  EXPECT_FALSE(fs::exists(archive("FunBar.zip")));
}

// A file that is there when the backup comes back appeared or changed after
// the fix; it is renamed beside the restored one, never overwritten.
TEST_F(RestoreTest, AFileThatChangedSinceTheFixIsKeptAside) {
  const std::string folder = "C:\\Program Files\\FunBar\\";
  struct Case {
    const char* what;
    const char* type;
    std::vector<std::pair<std::string, std::string>> present;  // name in the folder, content
    std::vector<std::string> changes;                          // below the drive
    std::string noted;                                         // "" for no note
  };
  // A file that appeared, a case where the first spare name is taken too, the same in a folder
  // backup, and a file equal to the backup, which needs no rename.
  const Case cases[] = {
      {"a file that appeared after the fix", "File", {{"bar.dll", "newer"}},
       {"added Program Files/FunBar/bar.dll.newer-than-backup", "changed Program Files/FunBar/bar.dll"},
       folder + "bar.dll.newer-than-backup"},
      {"the first name for it taken too", "File", {{"bar.dll", "newer"}, {"bar.dll.newer-than-backup", "kept"}},
       {"added Program Files/FunBar/bar.dll.newer-than-backup.2", "changed Program Files/FunBar/bar.dll"},
       folder + "bar.dll.newer-than-backup.2"},
      {"in a folder backup", "Directory", {{"bar.dll", "newer"}},
       {"added Program Files/FunBar/bar.dll.newer-than-backup", "changed Program Files/FunBar/bar.dll"},
       folder + "bar.dll.newer-than-backup"},
      {"the same file as backed up", "File", {{"bar.dll", std::string(kDll.begin(), kDll.end())}}, {}, ""},
  };
  for (const Case& c : cases) {
    // Each case starts with no FunBar folder, no cache and no archive.
    fs::remove_all(installation_.drive() / "Program Files" / "FunBar");
    fs::remove(backups_.path() / kRecoveryCacheName);
    fs::remove(archive("FunBar.zip"));
    // The files said to be present are made before the archive is written and before the snapshot.
    for (const auto& [name, content] : c.present) {
      ASSERT_TRUE(files().createFolders(folder).ok());
      ASSERT_TRUE(files().replaceFile(folder + name, content).ok());
    }
    const bool tree = std::string(c.type) == "Directory";
    Index index;
    index.type = c.type;
    index.file = tree ? "*" : "bar.dll";
    index.destination = folder;
    test::writeArchive(archive("FunBar.zip"), {{tree ? "Program Files/FunBar/bar.dll" : "bar.dll", kDll},
                                               {"tvRecovery.ini", test::indexBytes(index)}});
    const kv::test::TreeSnapshot before = kv::test::snapshotTree(installation_.drive());

    const RecoveryOutcome restored = restoreOnly();
    ASSERT_TRUE(restored.ok()) << c.what << ": " << restored.failure;
    expectFile(files(), folder + "bar.dll", kDll, 0);
    // "added PATH (what)" and "changed PATH: from -> to", without the what.
    std::vector<std::string> changes = kv::test::treeChanges(before, kv::test::snapshotTree(installation_.drive()));
    // Cuts each change line before " (" or ":": "changed Program Files/FunBar/bar.dll: a -> b"
    // keeps "changed Program Files/FunBar/bar.dll".
    for (std::string& line : changes) line = line.substr(0, line.find(line.starts_with("added") ? " (" : ":"));
    // Sorted, so the comparison does not rest on the order treeChanges lists them in.
    std::sort(changes.begin(), changes.end());
    EXPECT_EQ(changes, c.changes) << c.what;
    // A file equal to the backup is overwritten in place: no note and no change.
    if (c.noted.empty()) {
      EXPECT_TRUE(restored.notes.empty()) << c.what << ": " << ::testing::PrintToString(restored.notes);
    } else {
      ASSERT_EQ(restored.notes.size(), 1u) << c.what;
      EXPECT_NE(restored.notes[0].find(c.noted), std::string::npos) << restored.notes[0];
      // The file renamed aside keeps the content found there before the restore.
      EXPECT_EQ(files().readFile(c.noted).value(), test::bytes("newer")) << c.what;
    }
    if (c.present.size() > 1) {
      // The earlier file under the first spare name is left as it was.
      EXPECT_EQ(files().readFile(folder + c.present[1].first).value(), test::bytes("kept")) << c.what;
    }
  }
}

}  // namespace
}  // namespace kv::fix
