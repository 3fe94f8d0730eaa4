// Fixing single result items on a built installation, by fix type, read
// back from the hive files and the drive as the next run sees them.
#include "fix/fix_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "fix/fix_installation.h"
#include "fix/locked_folder.h"
#include "fix/services_installation.h"
#include "platform/file_ops.h"
#include "support/tree_snapshot.h"

namespace kv::fix {
namespace {
namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegValue;
using platform::RegView;
using test::FixInstallation;
using test::kAnn;
using test::lineResult;
using test::threatItem;

// Key paths here end in a backslash, while a check below also reads "SOFTWARE\\New" without one,
// so the registry lookups are expected to accept either form.
constexpr const char* kRun = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";
constexpr const char* kTweaks = "SOFTWARE\\Policies\\Tweaks\\";
constexpr const char* kHosts = "C:\\Windows\\System32\\drivers\\etc\\hosts";
// Items under this key live in the hive file Users\Ann\NTUSER.DAT on the built drive: the
// read-only tests make that one file read-only, and every fix of an item here then fails.
const std::string kExplorer = std::string(kAnn) + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";

// FFullKey is a plain concatenation, so FPath must end in a backslash, for example "C:\\Windows\\"
// + "evil.exe" gives "C:\\Windows\\evil.exe". The optional third part carries a move target or an
// "INI=..." selector in the cases below.
scan::TMyScanResult fileItem(scan::TTarvexFixType type, std::string path, std::string name, std::string value = {}) {
  scan::TMyScanResult item = threatItem(type);
  item.FPath = std::move(path);
  item.FFilename = std::move(name);
  item.FValue = std::move(value);
  item.FFullKey = item.FPath + item.FFilename + item.FValue;
  return item;
}

// Only the main type changes, and that alone moves FixItem from the threat rules to the
// usage-track rules: keep lists, shredding, and folders that are emptied but stay.
scan::TMyScanResult trackItem(scan::TMyScanResult item) {
  item.FMainType = scan::mtUsageTracking;
  return item;
}

// The installation is declared before the manager, so it is built first and the manager's
// initialiser can take its removal().
struct Fixture {
  FixInstallation installation;
  TFixManager manager{installation.removal()};
  Fixture() {
    // All three folders sit inside the installation's own folder, so the backups a test asks for
    // land in data/Recovery, where the backup tests look.
    manager.SetDataFolder(installation.folder() / "data");
    manager.SetProgramFolder(installation.folder() / "program");
    manager.SetRecoveryFolder(installation.folder() / "data" / "Recovery");
  }
  platform::Registry& registry() { return installation.target().registry(); }
  // The cast lets a const member reach target(). Each call wraps the drives in a fresh FileOps.
  platform::FileOps files() const { return platform::FileOps(const_cast<FixInstallation&>(installation).target().drives()); }
  std::string text(const std::string& path) {
    const auto bytes = files().readFile(path);
    // A read that fails gives "<missing>" instead of an empty string, so a missing file shows up
    // plainly in a failed expectation.
    return bytes ? std::string(bytes.value().begin(), bytes.value().end()) : "<missing>";
  }
  // What a later run reads from disk.
  void commitAndReopen() {
    // reopen() reads the hive files from disk, so edits that were not flushed first would not be
    // seen by the checks.
    registry().flush();
    installation.reopen();
  }
  std::optional<RegValue> value(RegRoot root, const std::string& key, const std::string& name) {
    // Every registry read in these tests goes through the 64-bit view.
    return registry().value(root, key, name, RegView::View64);
  }
};

// Each row gives the return value and final status FixItem must produce, plus an optional check
// run once the changes are back on disk.
TEST(FixThreatItem, EachFixTypeDoesItsChangeAndEndsInItsStatus) {
  using Check = std::function<void(Fixture&)>;
  struct Case {
    const char* what;
    scan::TMyScanResult item;
    bool result;
    scan::TMyScanResultStatus status;
    Check check;
  };
  // The returned check is run later, after reopen, so it captures key, name and expected by copy.
  // A nullopt expected means the value must be gone.
  const auto valueIs = [](const char* key, const char* name, std::optional<RegValue> expected) {
    return [=](Fixture& f) { EXPECT_EQ(f.value(RegRoot::LocalMachine, key, name), expected) << name; };
  };
  // Both the "name=data" and "name!=data" rows expect this REG_EXPAND_SZ result, which the row
  // names describe as the value's existing type being kept.
  const RegValue windir{"Start", platform::REG_EXPAND_SZ_T, platform::regStringData("%windir%")};
  scan::TMyScanResult winsock = threatItem(scan::ftWinsock);
  winsock.FKey = "Evil LSP";
  winsock.FFilename = "evil.dll";
  scan::TMyScanResult hostA = threatItem(scan::ftHostRedirect);
  hostA.FFilename = kHosts;
  hostA.FKey = "a";
  hostA.FValue = "127.0.0.1";
  // A copy of hostA naming a host the hosts file does not list. It still ends Done and reports no
  // problem.
  scan::TMyScanResult unlisted = hostA;
  unlisted.FKey = "nowhere.example";
  scan::TMyScanResult iniDelete = threatItem(scan::ftIniDelete);
  // An INI rule carries its target file, section, value and action as "Field=..." strings in
  // FInfos. The row with an empty FInfos fails with an error.
  iniDelete.FInfos = {"Filename=C:\\Windows\\system.ini", "Section=boot", "Value=scrnsave.exe", "Action=Delete"};
  // A vanished file is still Done. A missing value is an error, and its check shows "Good"
  // untouched. RAS, cookie and unknown types return true but stay srsNone. "W=70000" must come
  // back as the DWORD 4464, which is 70000 - 65536, so only the low 16 bits are written.
  const Case cases[] = {
      {"value of a result line", lineResult(scan::ftRegistryValue, RegRoot::LocalMachine, kRun, "EvilRun"), true,
       scan::srsDone, valueIs(kRun, "EvilRun", std::nullopt)},
      {"value named with data", lineResult(scan::ftRegistryValue, RegRoot::LocalMachine, kRun, "EvilRun!=x"), true,
       scan::srsDone, valueIs(kRun, "EvilRun", std::nullopt)},
      {"value already gone", lineResult(scan::ftRegistryValue, RegRoot::LocalMachine, kRun, "Gone"), false,
       scan::srsError, valueIs(kRun, "Good", RegValue{"Good", platform::REG_SZ_T,
                                                      platform::regStringData("C:\\Program Files\\Good\\good.exe")})},
      {"key", lineResult(scan::ftRegistryKey, RegRoot::LocalMachine, "SOFTWARE\\", "EvilBar"), true, scan::srsDone,
       [](Fixture& f) { EXPECT_FALSE(f.registry().keyExists(RegRoot::LocalMachine, "SOFTWARE\\EvilBar", RegView::View64)); }},
      {"W=70000", lineResult(scan::ftRegistryChange, RegRoot::LocalMachine, kTweaks, "Count=W=70000"), true,
       scan::srsDone, valueIs(kTweaks, "Count", RegValue{"Count", platform::REG_DWORD_T, platform::regDwordData(4464)})},
      {"name=data keeps the type", lineResult(scan::ftRegistryChange, RegRoot::LocalMachine, kTweaks, "Start=%windir%"),
       true, scan::srsDone, valueIs(kTweaks, "Start", windir)},
      {"name!=data writes the same", lineResult(scan::ftRegistryChange, RegRoot::LocalMachine, kTweaks, "Start!=%windir%"),
       true, scan::srsDone, valueIs(kTweaks, "Start", windir)},
      {"change creates the key", lineResult(scan::ftRegistryChange, RegRoot::LocalMachine, "SOFTWARE\\New\\", "Page="),
       true, scan::srsDone, valueIs("SOFTWARE\\New", "Page", RegValue{"Page", platform::REG_SZ_T, platform::regStringData("")})},
      {"file", fileItem(scan::ftFile, "C:\\Windows\\", "evil.exe"), true, scan::srsDone,
       [](Fixture& f) { EXPECT_EQ(f.files().state("C:\\Windows\\evil.exe"), platform::PathState::Missing); }},
      {"vanished file", fileItem(scan::ftFile, "C:\\Windows\\", "vanished.exe"), true, scan::srsDone, {}},
      {"INI entries of a file", fileItem(scan::ftFile, "C:\\Windows\\", "system.ini", "INI=evil"), true, scan::srsDone,
       [](Fixture& f) { EXPECT_EQ(f.text("C:\\Windows\\system.ini").find("evil"), std::string::npos); }},
      {"folder", fileItem(scan::ftDirectory, "C:\\Windows\\Evil\\", ""), true, scan::srsDone,
       [](Fixture& f) { EXPECT_EQ(f.files().state("C:\\Windows\\Evil"), platform::PathState::Missing); }},
      {"move", fileItem(scan::ftMoveFile, "C:\\Windows\\", "evil.exe", "C:\\Windows\\evil.ex_"), true, scan::srsDone,
       [](Fixture& f) { EXPECT_EQ(f.text("C:\\Windows\\evil.ex_"), "MZ evil"); }},
      {"RAS entry", threatItem(scan::ftRASEntry), true, scan::srsNone, {}},
      {"browser cookie", threatItem(scan::ftCacheCookie), true, scan::srsNone, {}},
      {"host of a line with others", hostA, true, scan::srsDone,
       [](Fixture& f) {
         EXPECT_TRUE(f.text(kHosts).starts_with("# hosts\r\n127.0.0.1       localhost\r\n127.0.0.1\tb\r\n10.0.0.9 a\r\n"))
             << f.text(kHosts);
       }},
      {"host not listed", unlisted, true, scan::srsDone, {}},
      {"INI rule", iniDelete, true, scan::srsDone,
       [](Fixture& f) { EXPECT_EQ(f.text("C:\\Windows\\system.ini").find("scrnsave"), std::string::npos); }},
      {"INI rule without its fields", threatItem(scan::ftIniChange), false, scan::srsError, {}},
      {"Winsock provider", winsock, false, scan::srsError, {}},
      {"unknown fix type", threatItem(scan::ftUninstaller), true, scan::srsNone, {}},
  };
  for (const Case& c : cases) {
    // A fresh installation per row keeps one row's changes out of the next row's checks.
    Fixture f;
    // FixItem writes FStatus and FChecked into the item, so it works on a copy of the constant
    // row.
    scan::TMyScanResult item = c.item;
    // The second argument, which the backup tests pass as true, is off here, so these rows never
    // touch the recovery folder. The third, shredding, is off too.
    EXPECT_EQ(f.manager.FixItem(&item, false, false), c.result) << c.what;
    EXPECT_EQ(item.FStatus, c.status) << c.what;
    const std::vector<std::string> problems = f.manager.TakeProblems();
    // Problems appear exactly for srsError rows, plus the unknown fix type, which reports a
    // problem although it returns true and stays srsNone.
    EXPECT_EQ(problems.empty(), c.status != scan::srsError && c.item.FFixType != scan::ftUninstaller)
        << c.what << ": " << ::testing::PrintToString(problems);
    // Only a Done item loses its check mark. Errors and srsNone items stay checked.
    EXPECT_EQ(item.FChecked, c.status != scan::srsDone) << c.what;
    f.commitAndReopen();
    // Checks run after the reopen, so they see what reached disk, not what sits in memory.
    if (c.check) c.check(f);
  }
}

// An item already marked srsDone makes FixItem return true without touching the file, and a null
// item returns false.
TEST(FixThreatItem, ADoneItemIsNeverFixedAgain) {
  Fixture f;
  scan::TMyScanResult item = fileItem(scan::ftFile, "C:\\Windows\\", "evil.exe");
  item.FStatus = scan::srsDone;
  EXPECT_TRUE(f.manager.FixItem(&item, false, false));
  EXPECT_EQ(f.text("C:\\Windows\\evil.exe"), "MZ evil");
  EXPECT_FALSE(f.manager.FixItem(nullptr, false, false));
}

TEST(FixThreatItem, AFailedBackupOfSomethingThatExistsLeavesTheItemAsItIs) {
  Fixture f;
  // The recovery folder cannot be made: a file holds its name.
  const fs::path blocked = f.installation.folder() / "blocked";
  // A plain file takes the name "blocked", so the folder "blocked/Recovery" cannot be created
  // under it.
  std::ofstream(blocked) << "x";
  f.manager.SetRecoveryFolder(blocked / "Recovery");
  scan::TMyScanResult value = lineResult(scan::ftRegistryValue, RegRoot::LocalMachine, kRun, "EvilRun");
  scan::TMyScanResult file = fileItem(scan::ftFile, "C:\\Windows\\", "evil.exe");
  scan::TMyScanResult vanished = fileItem(scan::ftFile, "C:\\Windows\\", "vanished.exe");
  // With backups requested, a backup that cannot be written stops the fix of an item that exists.
  EXPECT_FALSE(f.manager.FixItem(&value, true, false));
  EXPECT_FALSE(f.manager.FixItem(&file, true, false));
  // The vanished file has nothing to back up, so it succeeds and adds no problem; the two problems
  // are one per failed item.
  EXPECT_TRUE(f.manager.FixItem(&vanished, true, false)) << "nothing to keep";
  EXPECT_EQ(value.FStatus, scan::srsError);
  EXPECT_EQ(file.FStatus, scan::srsError);
  const auto problems = f.manager.TakeProblems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("backup failed"), std::string::npos) << problems[0];
  f.commitAndReopen();
  // After the reopen, both the value and the file are still present, so neither fix went ahead
  // without its backup.
  EXPECT_TRUE(f.value(RegRoot::LocalMachine, kRun, "EvilRun"));
  EXPECT_EQ(f.text("C:\\Windows\\evil.exe"), "MZ evil");
}

TEST(FixThreatItem, ABackupIsWrittenBeforeTheChange) {
  Fixture f;
  scan::TMyScanResult file = fileItem(scan::ftFile, "C:\\Windows\\", "evil.exe");
  EXPECT_TRUE(f.manager.FixItem(&file, true, false));
  // A successful fix with backups on leaves an entry in data/Recovery.
  EXPECT_FALSE(fs::is_empty(f.installation.folder() / "data" / "Recovery"));
}

TEST(FixThreatItem, AThreatServiceIsNeutralisedBeforeItsKeyGoes) {
  test::ServicesInstallation installation;
  TFixManager manager(installation.removal());
  manager.SetRecoveryFolder(installation.folder() / "Recovery");
  // The service's exported key goes to this folder as "Service EvilSvc.reg", apart from the
  // recovery archive.
  manager.SetServiceBackups(installation.folder() / "Services");
  // The rule names the key by root, path and key fields, with KeyDelete as the action and service
  // actions set to "manual".
  scan::TMyScanResult item = test::ruleResult(
      scan::ftRegistryKey, {"RootKey=HKEY_LOCAL_MACHINE", "Path=\\SYSTEM\\CurrentControlSet\\Services\\", "Key=EvilSvc",
                            "Action=KeyDelete", "ServiceActions=manual", "AccessBits=32"});
  EXPECT_TRUE(manager.FixItem(&item, true, false));
  EXPECT_EQ(item.FStatus, scan::srsDone);
  const auto messages = manager.TakeProblems();
  // The fix succeeds, yet TakeProblems still returns one message naming the service.
  ASSERT_EQ(messages.size(), 1u) << "the service warning";
  EXPECT_NE(messages[0].find("EvilSvc"), std::string::npos) << messages[0];
  EXPECT_TRUE(fs::exists(installation.folder() / "Services" / "Service EvilSvc.reg"));
  EXPECT_FALSE(fs::is_empty(installation.folder() / "Recovery"));
  installation.target().registry().flush();
  installation.reopen();
  // The key under CurrentControlSet is gone while the one under ControlSet001 stays, so the
  // deletion reached only the set CurrentControlSet resolves to in this installation.
  EXPECT_FALSE(installation.target().registry().keyExists(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\EvilSvc"));
  EXPECT_TRUE(installation.target().registry().keyExists(RegRoot::LocalMachine, "SYSTEM\\ControlSet001\\Services\\EvilSvc"))
      << "only the control set in use";
}

// A fix refused before it changed anything keeps no archive: restoring it
// would only put back what is still there, or fail where the fix failed.
TEST(FixItem, ARefusedFixLeavesNoBackupBehind) {
  // prepare may hand back a folder lock, which must stay alive until the fix has been tried.
  struct Case {
    const char* what;
    scan::TMyScanResult item;
    const char* reason;
    std::function<std::unique_ptr<test::LockedFolder>(Fixture&)> prepare;
  };
  const Case cases[] = {
      {"the hive refuses writing", lineResult(scan::ftRegistryValue, RegRoot::Users, kExplorer + "TypedPaths\\", "url1"),
       "read-only",
       [](Fixture& f) {
         // Only read bits stay on the user hive, and the reopen makes the installation load it in
         // that state.
         fs::permissions(f.installation.drive() / "Users" / "Ann" / "NTUSER.DAT", fs::perms::owner_read | fs::perms::group_read);
         f.installation.reopen();
         return nullptr;
       }},
      {"no replacement to put in", fileItem(scan::ftReplaceFile, "C:\\Windows\\", "evil.exe"), "no replacement", {}},
      {"a folder whose files cannot go", fileItem(scan::ftDirectory, "C:\\Windows\\Evil\\", ""), "Evil",
       [](Fixture& f) { return std::make_unique<test::LockedFolder>(f.installation.drive() / "Windows" / "Evil"); }},
      {"the item is missing", lineResult(scan::ftRegistryValue, RegRoot::LocalMachine, kRun, "Gone"), "Gone", {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The lock lives for this row's iteration and is released when it ends.
    const std::unique_ptr<test::LockedFolder> locked = c.prepare ? c.prepare(f) : nullptr;
    // Where the platform cannot lock the folder, nothing would refuse the fix, so the row is
    // skipped.
    if (locked && !locked->locked()) continue;  // nothing to refuse where the folder cannot be locked
    // A second manager is given only a recovery folder, since this test checks just that folder
    // and the drive.
    TFixManager manager(f.installation.removal());
    manager.SetRecoveryFolder(f.installation.folder() / "data" / "Recovery");
    // The whole drive is snapshotted, so any change the refused fix made, even a partial one,
    // shows up in the diff.
    const kv::test::TreeSnapshot before = kv::test::snapshotTree(f.installation.drive());
    scan::TMyScanResult item = c.item;

    // Backups are requested here, so an empty recovery folder afterwards shows the archive was not
    // kept.
    EXPECT_FALSE(manager.FixItem(&item, true, false)) << c.what;
    EXPECT_EQ(item.FStatus, scan::srsError) << c.what;
    const auto problems = manager.TakeProblems();
    ASSERT_EQ(problems.size(), 1u) << c.what << ": " << ::testing::PrintToString(problems);
    // Each row names a text its single problem message must contain, such as "read-only" or the
    // folder name "Evil".
    EXPECT_NE(problems[0].find(c.reason), std::string::npos) << problems[0];
    const fs::path recovery = f.installation.folder() / "data" / "Recovery";
    // The folder may not exist at all, or may exist with nothing in it. Either passes.
    EXPECT_TRUE(!fs::exists(recovery) || fs::is_empty(recovery)) << c.what;
    // Flushing first makes any pending hive write visible in the tree comparison.
    f.registry().flush();
    EXPECT_EQ(kv::test::treeChanges(before, kv::test::snapshotTree(f.installation.drive())), std::vector<std::string>{})
        << c.what;
  }
}

TEST(FixTrackItem, TracksAreClearedAndWhatTheUserKeepsStays) {
  Fixture f;
  // The first list keeps the "txt" subkey of OpenSaveMRU below even though it is given as "TXT",
  // so that match ignores case.
  f.manager.SetKeepLists({"TXT"}, {"kept.example"});
  // An empty value name targets the RunMRU key itself. Afterwards only the value "b" is left
  // there, so this key is thinned, not deleted.
  scan::TMyScanResult runMru = trackItem(lineResult(scan::ftRegistryKey, RegRoot::Users, kExplorer + "RunMRU\\", ""));
  scan::TMyScanResult dialogs = trackItem(lineResult(scan::ftRegistryKey, RegRoot::Users, kExplorer + "ComDlg32\\", "OpenSaveMRU"));
  scan::TMyScanResult typed = trackItem(lineResult(scan::ftRegistryKey, RegRoot::Users, kExplorer, "TypedPaths"));
  // The path has no trailing backslash, unlike the other folder items, and the fix still empties
  // it.
  scan::TMyScanResult recent = trackItem(fileItem(scan::ftDirectory, "C:\\Users\\Ann\\Recent", ""));
  scan::TMyScanResult prefs = trackItem(fileItem(
      scan::ftChangeFile, "C:\\Users\\Ann\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\x.default\\", "prefs.js"));
  // Each item is fixed with backups on and shredding off.
  for (scan::TMyScanResult* item : {&runMru, &dialogs, &typed, &recent, &prefs}) {
    EXPECT_TRUE(f.manager.FixItem(item, true, false)) << item->DisplayName();
    EXPECT_EQ(item->FStatus, scan::srsDone) << item->DisplayName();
  }
  EXPECT_TRUE(f.manager.TakeProblems().empty());
  f.commitAndReopen();
  const platform::Registry& registry = f.registry();
  const auto names = [&](const std::string& key) {
    std::vector<std::string> out;
    for (const RegValue& value : registry.values(RegRoot::Users, key, RegView::View64)) out.push_back(value.name);
    return out;
  };
  EXPECT_EQ(names(kExplorer + "RunMRU"), std::vector<std::string>{"b"});
  // OpenSaveMRU loses every value, and of its subkeys only the kept "txt" remains.
  EXPECT_TRUE(names(kExplorer + "ComDlg32\\OpenSaveMRU").empty());
  EXPECT_EQ(registry.subkeys(RegRoot::Users, kExplorer + "ComDlg32\\OpenSaveMRU", RegView::View64),
            std::vector<std::string>{"txt"});
  // TypedPaths, named as a key, goes entirely.
  EXPECT_FALSE(registry.keyExists(RegRoot::Users, kExplorer + "TypedPaths", RegView::View64));
  const auto left = f.files().list("C:\\Users\\Ann\\Recent");
  ASSERT_TRUE(left.ok());
  EXPECT_TRUE(left.value().empty()) << "files and subfolders went, the folder stays";
  // The preference file stays but no longer contains "url_history".
  EXPECT_EQ(f.text(prefs.FPath + prefs.FFilename).find("url_history"), std::string::npos);
}

TEST(FixTrackItem, MissingThingsAndShreddingWithoutTheToolsComponent) {
  struct Case {
    const char* what;
    scan::TMyScanResult item;
    bool shred;
    bool result;
    scan::TMyScanResultStatus status;
  };
  // A missing folder is no work (true, srsNone), but a missing file is an error. An empty path and
  // a bare drive root are refused. For tracks, the Winsock type counts as unknown and fails,
  // unlike an unknown type among threats.
  const Case cases[] = {
      {"missing folder", trackItem(fileItem(scan::ftDirectory, "C:\\Users\\Ann\\Nowhere\\", "")), false, true, scan::srsNone},
      {"no folder named", trackItem(fileItem(scan::ftDirectory, "", "")), false, false, scan::srsError},
      {"drive root", trackItem(fileItem(scan::ftDirectory, "C:\\", "")), false, false, scan::srsError},
      {"shredding needs the component", trackItem(fileItem(scan::ftDirectory, "C:\\Users\\Ann\\Recent\\", "")), true,
       false, scan::srsError},
      {"missing file", trackItem(fileItem(scan::ftFile, "C:\\Users\\Ann\\", "gone.txt")), false, false, scan::srsError},
      {"value of a missing key", trackItem(lineResult(scan::ftRegistryValue, RegRoot::Users, kExplorer + "None\\", "x")),
       false, true, scan::srsDone},
      {"status row", trackItem(threatItem(scan::ftStatus)), false, true, scan::srsDone},
      {"not a preference file", trackItem(fileItem(scan::ftChangeFile, "C:\\Windows\\", "system.ini")), false, true,
       scan::srsNone},
      {"unknown fix type", trackItem(threatItem(scan::ftWinsock)), false, false, scan::srsError},
  };
  for (const Case& c : cases) {
    Fixture f;
    scan::TMyScanResult item = c.item;
    // Only the shredding row passes true as the third argument; the others differ in what they
    // point at.
    EXPECT_EQ(f.manager.FixItem(&item, true, c.shred), c.result) << c.what;
    EXPECT_EQ(item.FStatus, c.status) << c.what;
  }
}

TEST(FixItem, AWriteTheHiveRefusesIsAFailureWithItsReason) {
  FixInstallation installation;
  // The user hive is made read-only before the reopen, so each write to it below is refused.
  fs::permissions(installation.drive() / "Users" / "Ann" / "NTUSER.DAT", fs::perms::owner_read | fs::perms::group_read);
  installation.reopen();
  // One manager serves every item. TakeProblems empties its list, since each iteration finds
  // exactly one problem.
  TFixManager manager(installation.removal());
  const std::string typed = kExplorer + "TypedPaths\\";
  // The same hive refusal is tried as a track value, a track key, a threat value and a threat
  // change.
  scan::TMyScanResult cases[] = {
      trackItem(lineResult(scan::ftRegistryValue, RegRoot::Users, typed, "url1")),
      trackItem(lineResult(scan::ftRegistryKey, RegRoot::Users, kExplorer, "TypedPaths")),
      lineResult(scan::ftRegistryValue, RegRoot::Users, typed, "url1"),
      lineResult(scan::ftRegistryChange, RegRoot::Users, typed, "url1=about:blank"),
  };
  for (scan::TMyScanResult& item : cases) {
    EXPECT_FALSE(manager.FixItem(&item, false, false)) << item.DisplayName();
    EXPECT_EQ(item.FStatus, scan::srsError) << item.DisplayName();
    const auto problems = manager.TakeProblems();
    ASSERT_EQ(problems.size(), 1u) << item.DisplayName();
    EXPECT_NE(problems[0].find("read-only"), std::string::npos) << problems[0];
  }
}

TEST(FixTrackItem, ABackupFileCopyTakesTheFirstFreeNumber) {
  Fixture f;
  // "system.ini.1" is taken beforehand, so the copy must skip to the next number.
  ASSERT_TRUE(f.files().replaceFile("C:\\Windows\\system.ini.1", "older").ok());
  scan::TMyScanResult item = trackItem(fileItem(scan::ftBackupFile, "C:\\Windows\\", "system.ini"));
  // The file goes from its place into "system.ini.2", and the existing ".1" keeps its text.
  EXPECT_TRUE(f.manager.FixItem(&item, true, false));
  EXPECT_EQ(f.files().state("C:\\Windows\\system.ini"), platform::PathState::Missing);
  EXPECT_EQ(f.text("C:\\Windows\\system.ini.1"), "older");
  EXPECT_NE(f.text("C:\\Windows\\system.ini.2").find("[boot]"), std::string::npos);
}

}  // namespace
}  // namespace kv::fix
