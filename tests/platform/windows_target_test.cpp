// The registry namespace and the facts of installations built from the
// descriptions in tests/data/images: an XP-style 32-bit one and a Windows
// 7-style 64-bit one, two users each.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "platform/file_ops.h"
#include "platform/text_codec.h"
#include "platform/windows_target.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// The two SIDs that share a machine part, kAlice and kBob, are the users the tests expect in the
// win7x64 image, and kCarol is the user they expect in xp32.
constexpr const char* kAlice = "S-1-5-21-1111111111-2222222222-3333333333-1001";
constexpr const char* kBob = "S-1-5-21-1111111111-2222222222-3333333333-1002";
constexpr const char* kCarol = "S-1-5-21-4444444444-5555555555-6666666666-1003";

// Builds a fresh installation from a description in tests/data/images inside its own TempDir, with
// the drive under "C" and the hive copies in "copies" beside it. Because "copies" sits outside the
// drive, counting copies never sees the installation's own files, and tests share no state.
class Installation {
 public:
  explicit Installation(const char* name) {
    test::copyBuiltInstallation(test::imageDescription(name), dir_.path() / "C");
  }
  // Fields by position are root, extra drives, user and copies folder; the extra drives are a
  // letter-to-folder map, as FurtherInstallationOnAnotherDrive shows. An empty user leaves the
  // choice of the HKCU user to WindowsTarget.
  WindowsTarget open(const std::string& user = "") const {
    return WindowsTarget(TargetOptions{dir_.path() / "C", {}, user, dir_.path() / "copies"});
  }
  fs::path root() const { return dir_.path() / "C"; }
  fs::path copies() const { return dir_.path() / "copies"; }

 private:
  test::TempDir dir_;
};

// Registry names are matched without case, so a listing counts as containing "currentcontrolset"
// whatever case the hive stores.
bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return equalsNoCase(n, name); });
}

// Expects a 64-bit image on control set 1, with HKU holding both users, their _Classes keys and
// .DEFAULT, and with HKCR merging the user's classes over the machine's.
TEST(WindowsTarget, Windows7NamespaceAndViews) {
  const Installation image("win7x64");
  WindowsTarget target = image.open();
  const Registry& reg = target.registry();

  EXPECT_TRUE(target.is64Bit());
  EXPECT_EQ(target.controlSet(), 1);
  EXPECT_TRUE(contains(reg.subkeys(RegRoot::LocalMachine, "SYSTEM"), "CurrentControlSet"));
  // Read through the CurrentControlSet alias, which resolves to the control set numbered 1 above.
  EXPECT_EQ(reg.numberValue(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Demo", "Start"), 2u);
  EXPECT_FALSE(reg.keyExists(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Old"));

  // An empty path lists the root of HKU itself.
  const auto users = reg.subkeys(RegRoot::Users, "");
  for (std::string sid : {std::string(kAlice), std::string(kBob), std::string(kAlice) + "_Classes",
                          std::string(kBob) + "_Classes", std::string(".DEFAULT")})
    EXPECT_TRUE(contains(users, sid)) << sid;

  // Bob's hive was written last, so he plays HKCU unless told otherwise.
  EXPECT_EQ(target.currentUser()->sid, kBob);
  // HKCU is backed by kBob's hive, so a Run value that only his hive holds is found.
  EXPECT_TRUE(reg.value(RegRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "BobApp"));
  // .txt comes from the machine's classes, while .bob exists only in kBob's classes hive, which
  // also shows up under HKU as <sid>\Software\Classes.
  EXPECT_EQ(reg.stringValue(RegRoot::ClassesRoot, ".txt", ""), "txtfile");
  EXPECT_EQ(reg.stringValue(RegRoot::ClassesRoot, ".bob", ""), "bobfile");
  EXPECT_EQ(reg.stringValue(RegRoot::Users, std::string(kBob) + "\\Software\\Classes\\.bob", ""), "bobfile");

  // The 32-bit view: redirected, shared and classes keys.
  const std::string run = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  // Native exists only in the 64-bit branch and Legacy only in the 32-bit branch, which writes
  // reach as SOFTWARE\Wow6432Node, as the reopening test shows.
  EXPECT_TRUE(reg.value(RegRoot::LocalMachine, run, "Native", RegView::View64));
  EXPECT_FALSE(reg.value(RegRoot::LocalMachine, run, "Native", RegView::View32));
  EXPECT_TRUE(reg.value(RegRoot::LocalMachine, run, "Legacy", RegView::View32));
  // App Paths is written once and still seen from the 32-bit view.
  EXPECT_TRUE(reg.keyExists(RegRoot::LocalMachine,
                            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\shared.exe", RegView::View32));
  const std::string clsid = "CLSID\\{11111111-2222-3333-4444-555555555555}";
  // The same CLSID path gives a different default value in each view.
  EXPECT_EQ(reg.stringValue(RegRoot::ClassesRoot, clsid, "", RegView::View32), "Machine 32-bit server");
  EXPECT_EQ(reg.stringValue(RegRoot::ClassesRoot, clsid, "", RegView::View64), "Machine 64-bit server");
  // SOFTWARE\Classes\.txt is reached from the 32-bit view as well.
  EXPECT_EQ(reg.stringValue(RegRoot::LocalMachine, "SOFTWARE\\Classes\\.txt", "", RegView::View32), "txtfile");
  // The 32-bit view of SOFTWARE lists Classes but hides the Wow6432Node branch it reads from.
  const auto software32 = reg.subkeys(RegRoot::LocalMachine, "SOFTWARE", RegView::View32);
  EXPECT_TRUE(contains(software32, "Classes"));
  EXPECT_FALSE(contains(software32, "Wow6432Node"));
  // Shared keys have no twin: SYSTEM looks the same in both views.
  EXPECT_EQ(reg.subkeys(RegRoot::LocalMachine, "SYSTEM", RegView::View32), reg.subkeys(RegRoot::LocalMachine, "SYSTEM"));

  const auto env = target.environment();
  // Known variables use kBob's profile by default. An unknown name keeps its percent signs, and a
  // lone trailing percent sign stays as it is.
  EXPECT_EQ(target.expand("%TEMP%|%ProgramFiles(x86)%|%windir%|%NoSuchVar%|100%"),
            "C:\\Users\\Bob\\AppData\\Local\\Temp|C:\\Program Files (x86)|C:\\Windows|%NoSuchVar%|100%");
  // A SID as second argument expands that user's profile variables instead of the current user's.
  EXPECT_EQ(target.expand("%APPDATA%|%LOCALAPPDATA%|%ProgramData%", kAlice),
            "C:\\Users\\Alice\\AppData\\Roaming|C:\\Users\\Alice\\AppData\\Local|C:\\ProgramData");
}

// The user option takes either a profile name or a SID. "alice" here and "Alice" in the write test
// both pick kAlice, so names match without case.
TEST(WindowsTarget, UserOptionChoosesHkcuAndClasses) {
  const Installation image("win7x64");
  for (const std::string& wanted : {std::string("alice"), std::string(kAlice)}) {
    WindowsTarget target = image.open(wanted);
    EXPECT_EQ(target.currentUser()->sid, kAlice);
    EXPECT_TRUE(target.registry().value(RegRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                        "AliceApp"));
    // Alice's own class wins over the machine's.
    EXPECT_EQ(target.registry().stringValue(RegRoot::ClassesRoot, ".txt", ""), "alicetext");
    // .log exists only at machine level, so HKCR falls back to the machine even with kAlice's
    // classes loaded.
    EXPECT_EQ(target.registry().stringValue(RegRoot::ClassesRoot, ".log", ""), "txtfile");
  }
  // A user that no profile matches makes construction throw.
  EXPECT_THROW(image.open("nobody"), std::runtime_error);
}

// The XP image picks control set 2, reads code page 1250 from its registry, and keeps profiles
// under Documents and Settings.
TEST(WindowsTarget, WindowsXpNamespace) {
  const Installation image("xp32");
  WindowsTarget target = image.open();
  const Registry& reg = target.registry();
  EXPECT_FALSE(target.is64Bit());
  EXPECT_EQ(target.controlSet(), 2);
  EXPECT_EQ(target.ansiCodePage(), 1250u);
  EXPECT_EQ(target.currentUser()->sid, kCarol);
  EXPECT_EQ(target.currentUser()->folder, "C:\\Documents and Settings\\Carol");
  EXPECT_EQ(reg.stringValue(RegRoot::ClassesRoot, ".carol", ""), "carolfile");
  // Without WOW64 the 32-bit view is the only view.
  const std::string clsid = "CLSID\\{11111111-2222-3333-4444-555555555555}";
  // On a 32-bit target, asking for View32 reads the keys as they stand and finds the single
  // server.
  EXPECT_EQ(reg.stringValue(RegRoot::ClassesRoot, clsid, "", RegView::View32), "Only server");
  EXPECT_EQ(target.expand("%TEMP%|%APPDATA%|%ALLUSERSPROFILE%"),
            "C:\\Documents and Settings\\Carol\\Local Settings\\Temp|C:\\Documents and Settings\\Carol\\Application "
            "Data|C:\\Documents and Settings\\All Users");
  // Two profiles are expected; the second one has no classes hive, so only its NTUSER hive is
  // mounted.
  ASSERT_EQ(target.profiles().size(), 2u);
  EXPECT_FALSE(target.profiles()[1].classesMounted);  // Dave has no classes hive
}

// Each write must land in the hive that backs its path, persist after flush, and survive
// destruction and reopening.
TEST(WindowsTarget, WritesReachTheRightHiveAndSurviveReopening) {
  const Installation image("win7x64");
  {
    WindowsTarget target = image.open("Alice");
    Registry& reg = target.registry();
    // HKCU with kAlice chosen goes to her NTUSER.DAT, which is read back below through HKU\<sid>.
    reg.setValue(RegRoot::CurrentUser, "Software\\Kv", {"User", REG_SZ_T, regStringData("alice")});
    // A View32 write under SOFTWARE is stored under SOFTWARE\Wow6432Node, where the reopened
    // target reads it.
    reg.setValue(RegRoot::LocalMachine, "SOFTWARE\\Kv", {"Bits", REG_DWORD_T, regDwordData(32)}, RegView::View32);
    // A new HKCR key with no user twin is created in the machine's SOFTWARE\Classes.
    reg.setValue(RegRoot::ClassesRoot, ".new", {"", REG_SZ_T, regStringData("machine")});
    // A write through CurrentControlSet lands in ControlSet001, because the control set is 1.
    reg.setValue(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Demo",
                 {"Start", REG_DWORD_T, regDwordData(4)});
    // Deleting an HKCR key removes both kAlice's .txt and the machine's .txt.
    EXPECT_TRUE(reg.deleteKey(RegRoot::ClassesRoot, ".txt"));
    // CurrentControlSet is an alias and cannot be deleted, and HARDWARE accepts no writes; both
    // throw RegistryError.
    EXPECT_THROW(reg.deleteKey(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet"), RegistryError);
    EXPECT_THROW(reg.setValue(RegRoot::LocalMachine, "HARDWARE", {"x", REG_DWORD_T, regDwordData(1)}), RegistryError);
    // Flushing inside the scope commits the hives before the target is destroyed and opened again.
    reg.flush();
  }
  WindowsTarget again = image.open("Alice");
  const Registry& reg = again.registry();
  EXPECT_EQ(reg.stringValue(RegRoot::Users, std::string(kAlice) + "\\Software\\Kv", "User"), "alice");
  EXPECT_EQ(reg.numberValue(RegRoot::LocalMachine, "SOFTWARE\\Wow6432Node\\Kv", "Bits"), 32u);
  EXPECT_EQ(reg.stringValue(RegRoot::LocalMachine, "SOFTWARE\\Classes\\.new", ""), "machine");
  EXPECT_EQ(reg.numberValue(RegRoot::LocalMachine, "SYSTEM\\ControlSet001\\Services\\Demo", "Start"), 4u);
  // Both the user's and the machine's .txt went.
  EXPECT_FALSE(reg.keyExists(RegRoot::ClassesRoot, ".txt"));
  EXPECT_FALSE(reg.keyExists(RegRoot::LocalMachine, "SOFTWARE\\Classes\\.txt"));
  // Each written hive was copied once before its first commit.
  std::size_t copies = 0;
  for (const auto& e : fs::recursive_directory_iterator(image.copies())) copies += e.is_regular_file();
  EXPECT_EQ(copies, 4u);  // NTUSER.DAT, UsrClass.dat, SOFTWARE, SYSTEM
}

// With otherUserHives off, only the current user's hives are mounted, and the current user is
// still kBob by default.
TEST(WindowsTarget, OnlyTheCurrentUsersHiveWhenOtherUsersAreLeftOut) {
  const Installation image("win7x64");
  // Built by hand because otherUserHives can only be set on the options, not through open().
  TargetOptions options{image.root(), {}, "", image.copies()};
  options.otherUserHives = false;
  WindowsTarget target(options);
  const auto users = target.registry().subkeys(RegRoot::Users, "");
  EXPECT_TRUE(contains(users, kBob));
  EXPECT_TRUE(contains(users, std::string(kBob) + "_Classes"));
  EXPECT_FALSE(contains(users, kAlice));
  // The profiles are still known, so their folders and variables are too.
  EXPECT_EQ(target.profiles().size(), 2u);
  // Profile variables for an unmounted user still expand, since they come from the profile list.
  EXPECT_EQ(target.expand("%APPDATA%", kAlice), "C:\\Users\\Alice\\AppData\\Roaming");
}

// Maps drive D to a second installation built from xp32 beside the win7x64 target.
TEST(WindowsTarget, FurtherInstallationOnAnotherDrive) {
  const Installation image("win7x64");
  test::TempDir other;
  test::copyBuiltInstallation(test::imageDescription("xp32"), other.path() / "D");
  WindowsTarget target(TargetOptions{image.root(), {{'D', other.path() / "D"}}, "", image.copies()});
  // Other installations are mounted only when mountOtherInstallations is called, never by the
  // constructor.
  EXPECT_TRUE(target.installations().empty());
  target.mountOtherInstallations();

  ASSERT_EQ(target.installations().size(), 1u);
  const OtherInstallation& xp = target.installations().front();
  // Its hives sit under HKLM\PE_D, and its users under HKU as PE_D_<sid>.
  EXPECT_EQ(xp.registryPrefix, "PE_D\\");
  // Its registry says C:\WINDOWS, as read below, but systemRoot gives the drive it is found on.
  EXPECT_EQ(xp.systemRoot, "D:\\WINDOWS");
  EXPECT_FALSE(xp.is64Bit);
  // pathHere rewrites paths on the installation's own C: to its drive letter and leaves paths on
  // other drives unchanged.
  EXPECT_EQ(xp.pathHere("C:\\Documents and Settings\\Carol"), "D:\\Documents and Settings\\Carol");
  EXPECT_EQ(xp.pathHere("E:\\Data"), "E:\\Data");

  const Registry& reg = target.registry();
  // PE_D holds the installation's own SOFTWARE and SYSTEM hives.
  EXPECT_TRUE(contains(reg.subkeys(RegRoot::LocalMachine, "PE_D"), "SOFTWARE"));
  EXPECT_EQ(reg.stringValue(RegRoot::LocalMachine, "PE_D\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot"),
            "C:\\WINDOWS");
  // A 32-bit installation has no 32-bit branch: the 32-bit view reads its
  // keys as they are.
  EXPECT_EQ(reg.stringValue(RegRoot::LocalMachine, "PE_D\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot",
                            RegView::View32),
            "C:\\WINDOWS");
  // Its own control set, not the target's.
  EXPECT_TRUE(reg.keyExists(RegRoot::LocalMachine, "PE_D\\SYSTEM\\CurrentControlSet\\Control"));
  // kCarol's key name as mounted for the D: installation.
  const std::string carol = std::string("PE_D_") + kCarol;
  EXPECT_TRUE(contains(reg.subkeys(RegRoot::Users, ""), carol));
  EXPECT_EQ(reg.stringValue(RegRoot::Users, carol + "\\Software\\Classes\\.carol", ""), "carolfile");
  // Nor do its users' classes.
  const std::string carolClass = carol + "\\Software\\Classes\\CLSID\\{CA201000-0000-0000-0000-000000000001}";
  // Written through View64 and read through View32, the value is the same, because a 32-bit
  // installation's classes have no separate 32-bit branch.
  target.registry().setValue(RegRoot::Users, carolClass, {"", REG_SZ_T, regStringData("Carol class")}, RegView::View64);
  EXPECT_EQ(reg.stringValue(RegRoot::Users, carolClass, "", RegView::View32), "Carol class");
  // installationOfUserKey maps a mounted user key back to its installation, and gives nullptr for
  // the target's own users.
  EXPECT_EQ(target.installationOfUserKey(carol), &xp);
  EXPECT_EQ(target.installationOfUserKey(kBob), nullptr);
  EXPECT_EQ(target.describeUserKey(carol), "Carol on D:");
  // The target's own user still plays HKCU.
  EXPECT_EQ(target.currentUser()->sid, kBob);
}

// whereOf returns the place a PlatformError names, or "opened" if construction succeeds.
TEST(WindowsTarget, NotAnInstallationSaysWhere) {
  test::TempDir dir;
  const auto whereOf = [](const TargetOptions& options) -> std::string {
    try {
      WindowsTarget target(options);
    } catch (const PlatformError& error) {
      return error.where();
    }
    return "opened";
  };
  // An empty folder fails at the config hives and names them as Windows paths.
  EXPECT_TRUE(whereOf(TargetOptions{dir.path(), {}, "", dir.path() / "copies"})
                  .starts_with("C:\\Windows\\System32\\config\\"));
  // A root that does not exist is named by its host path.
  EXPECT_EQ(whereOf(TargetOptions{dir.path() / "missing", {}, "", {}}), (dir.path() / "missing").string());
}


// Expects S-1-5-18 under HKU only when the DEFAULT hive exists, and .DEFAULT only in the same
// case.
TEST(WindowsTarget, SystemAccountKeyOnlyWithTheDefaultHive) {
  const Installation image("win7x64");
  {
    const WindowsTarget target = image.open();
    const auto users = target.registry().subkeys(RegRoot::Users, "");
    EXPECT_TRUE(contains(users, ".DEFAULT"));
    EXPECT_TRUE(contains(users, "S-1-5-18"));
  }
  // Deleting the DEFAULT hive file and reopening removes both keys, and no key below S-1-5-18
  // appears either.
  fs::remove(image.root() / "Windows/System32/config/DEFAULT");
  const WindowsTarget target = image.open();
  const auto users = target.registry().subkeys(RegRoot::Users, "");
  EXPECT_FALSE(contains(users, ".DEFAULT"));
  EXPECT_FALSE(contains(users, "S-1-5-18"));
  EXPECT_FALSE(target.registry().keyExists(RegRoot::Users, "S-1-5-18\\Software"));
}

// A part of the installation moved out of it, a link left in its place: the
// hives behind the link are not mounted, and nothing behind it is read or
// written, however the run writes the rest.
struct LinkedPart {
  // Names the test instance through PrintTo and the name generator.
  const char* label;
  const char* part;      // below the drive's root
  const char* windows;   // a file behind the link, and the link, as Windows paths
  const char* link;
  const char* lostUser;  // the user whose hive lies behind the link
};

// gtest calls this to print a parameter, so failure messages show only the label.
void PrintTo(const LinkedPart& row, std::ostream* out) { *out << row.label; }

class LinkedParts : public ::testing::TestWithParam<LinkedPart> {};

// Moves a part of the installation outside, links it back, and checks that mounting skips the hive
// behind the link, that a warning names the link, that a read through it fails, and that nothing
// outside changes.
TEST_P(LinkedParts, AreNeitherMountedNorWritten) {
  const LinkedPart& c = GetParam();
  const Installation image("win7x64");
  test::TempDir outside;
  const fs::path moved = outside.path() / "moved";
  // The move comes before the link, because the link takes the path the folder left.
  fs::rename(image.root() / c.part, moved);
  fs::create_symlink(moved, image.root() / c.part);
  // The snapshot is taken before opening, so any write behind the link shows up as a change.
  const test::TreeSnapshot before = test::snapshotTree(outside.path());
  {
    WindowsTarget target = image.open();
    Registry& reg = target.registry();
    EXPECT_FALSE(contains(reg.subkeys(RegRoot::Users, ""), c.lostUser));
    const auto& warnings = target.warnings();
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
      return w.find(std::string(c.link) + " is a link") != std::string::npos;
    })) << testing::PrintToString(warnings);
    // Writes to every mounted user key and flushes, so each hive is committed; none of them may
    // reach the moved folder.
    for (const std::string& key : reg.subkeys(RegRoot::Users, ""))
      reg.setValue(RegRoot::Users, key + "\\Software\\Kv", {"Seen", REG_DWORD_T, regDwordData(1)});
    reg.flush();
    // Reads through the target's own drive map, so the same link check applies to file access as
    // to hives.
    const auto read = FileOps(target.drives()).readFile(c.windows);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message().find(std::string(c.link) + " is a link"), std::string::npos)
        << read.error().message();
  }
  EXPECT_EQ(test::treeChanges(before, test::snapshotTree(outside.path())), std::vector<std::string>{});
}

// In the classes_folder row, the lost user is kBob's _Classes key, because UsrClass.dat lies under
// AppData. The last argument names each instance by its label.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkedParts,
    ::testing::Values(LinkedPart{"profile_folder", "Users/Alice", "C:\\Users\\Alice\\NTUSER.DAT", "C:\\Users\\Alice",
                                 kAlice},
                      LinkedPart{"classes_folder", "Users/Bob/AppData", "C:\\Users\\Bob\\AppData\\Local\\x",
                                 "C:\\Users\\Bob\\AppData", "S-1-5-21-1111111111-2222222222-3333333333-1002_Classes"}),
    [](const auto& row) { return std::string(row.param.label); });

// The hive file itself is replaced by a link, so kBob loses his hive and kAlice becomes the HKCU
// user.
TEST(WindowsTarget, HiveFileThatIsALinkIsNotMounted) {
  const Installation image("win7x64");
  test::TempDir outside;
  fs::rename(image.root() / "Users/Bob/NTUSER.DAT", outside.path() / "NTUSER.DAT");
  fs::create_symlink(outside.path() / "NTUSER.DAT", image.root() / "Users/Bob/NTUSER.DAT");
  const test::TreeSnapshot before = test::snapshotTree(outside.path());
  {
    WindowsTarget target = image.open();
    EXPECT_FALSE(contains(target.registry().subkeys(RegRoot::Users, ""), kBob));
    EXPECT_EQ(target.currentUser()->sid, kAlice) << "Bob has no hive to play HKCU with";
    const auto& warnings = target.warnings();
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
      return w.find("hive C:\\Users\\Bob\\NTUSER.DAT is not read: C:\\Users\\Bob\\NTUSER.DAT is a link") != std::string::npos;
    })) << testing::PrintToString(warnings);
    // This HKCU write goes to kAlice's hive, and the file outside must stay as it was.
    target.registry().setValue(RegRoot::CurrentUser, "Software\\Kv", {"Seen", REG_DWORD_T, regDwordData(1)});
    target.registry().flush();
  }
  EXPECT_EQ(test::treeChanges(before, test::snapshotTree(outside.path())), std::vector<std::string>{});
}

// A linked config folder makes the installation fail to open, with the SOFTWARE hive path in the
// message. Opening without a throw is reported as a failure.
TEST(WindowsTarget, ConfigFolderThatIsALinkIsNoInstallation) {
  const Installation image("win7x64");
  test::TempDir outside;
  fs::rename(image.root() / "Windows/System32/config", outside.path() / "config");
  fs::create_symlink(outside.path() / "config", image.root() / "Windows/System32/config");
  try {
    image.open();
    ADD_FAILURE() << "opened";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("C:\\Windows\\System32\\config\\SOFTWARE"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kv::platform
