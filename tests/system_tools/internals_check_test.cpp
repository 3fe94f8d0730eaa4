// The internals check over an installation with entries in each of its six
// places: what it reports and what it never does (files on unmapped drives,
// web shortcuts, installer and rundll32 lines), what a repair leaves in the
// hive files and shortcuts, how a failed repair keeps its entry, that check
// and repair never run twice at once, and the dialog's folder search.
#include "tools/internals_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/shell_link.h"
#include "tools/file_search.h"
#include "tools/internals_repair.h"
#include "tools/listed_files.h"
#include "tools_installation.h"

namespace kv::tools {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegView;
using test::ToolsInstallation;

// This is the key path of the shared-library counts, and count() reads it through the 32-bit view.
// The value names under it are full file paths, such as "C:\Apps\old.dll".
constexpr const char* kSharedDlls = "\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDlls\\";

// Found is a flat copy of the fields the first test compares. Its defaulted equality lets whole
// vectors be compared, so a mismatch in either content or order fails the test.
struct Found {
  std::string caption;
  std::string root;
  std::string entryName;
  std::string fileText;
  std::string linkFile;
  bool operator==(const Found&) const = default;
};

// Printing every field lets gtest show a mismatched entry in readable form rather than as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << f.caption << " | " << f.root << " | " << f.entryName << " | " << f.fileText << " | " << f.linkFile;
}

// Each test gets a fresh "internals" installation. The constructor adds desktop shortcuts to a
// missing program, a web address, a file on the unmapped D:, a folder and a missing document, plus
// a symbolic link and a file that is not a shortcut.
class InternalsCheckTest : public ::testing::Test {
 protected:
  InternalsCheckTest() : inst_("internals") {
    link("C:\\Users\\Public\\Desktop\\gone.lnk", "C:\\gone.exe");
    link("C:\\Users\\Public\\Desktop\\web.lnk", "http://example.com/start");
    link("C:\\Users\\Public\\Desktop\\far.lnk", "D:\\Far\\far.exe");
    link("C:\\Users\\Public\\Desktop\\apps.lnk", "C:\\Apps");
    link("C:\\Users\\Ann\\Desktop\\letter.lnk", "C:\\Docs\\letter.txt");
    // A link named like a shortcut is never read through.
    fs::create_symlink(inst_.drive() / "Users/Public/Desktop/gone.lnk", inst_.drive() / "Users/Public/Desktop/also.lnk");
    // This file has a shortcut's name but not a shortcut's content. The first test expects exactly
    // one error naming it, so an unreadable shortcut goes to OnError instead of becoming an entry.
    std::ofstream(inst_.drive() / "Users/Public/Desktop/bad.lnk") << "no shortcut";
  }

  void link(const std::string& file, const std::string& target) {
    platform::ShellLink shortcut;
    shortcut.target = target;
    // An ASSERT inside a void helper ends only this helper and marks the test failed, so the
    // constructor goes on to the next shortcut.
    ASSERT_TRUE(platform::writeShellLinkFile(inst_.files().ops(), file, shortcut, 1252));
  }
  std::vector<TSysInternalsSet> check() {
    TSysInternals internals(inst_.files());
    // Errors pile up in errors_ across every check() call of one test.
    internals.OnError = [this](InternalsCategory, const std::string& what) { errors_.push_back(what); };
    return internals.Check();
  }
  const TSysInternalsSet& entryNamed(const std::vector<TSysInternalsSet>& entries, const std::string& name) {
    for (const TSysInternalsSet& entry : entries)
      if (entry.entryName == name) return entry;
    throw std::runtime_error("no entry " + name);
  }
  // Backups are on by default, and archives() counts them in the recovery folder.
  InternalsRepair repair(bool backups = true) { return InternalsRepair(inst_.target(), inst_.backups(), backups); }
  std::optional<std::uint64_t> count(const std::string& name) {
    return inst_.target().registry().numberValue(RegRoot::LocalMachine, kSharedDlls, name, RegView::View32);
  }
  // Files are counted at any depth below the recovery folder. The result is 0 before the first
  // backup creates that folder.
  std::size_t archives() const {
    if (!fs::exists(inst_.recoveryFolder())) return 0;
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(inst_.recoveryFolder())) n += e.is_regular_file();
    return n;
  }

  ToolsInstallation inst_;
  std::vector<std::string> errors_;
};

// The expected list shows the category order: app paths, help files, links, startup entries,
// shared libraries, then uninstall entries.
TEST_F(InternalsCheckTest, ReportsEachMissingFileOnceInCategoryOrder) {
  std::vector<Found> found;
  for (const TSysInternalsSet& e : check())
    found.push_back({e.Category(), platform::rootLongName(e.root), e.entryName, e.fileText, e.linkFile});
  // Not reported: files that are there (quoted, with variables, found by
  // "Path", by PATH, in the system folder for rundll32), anything on the
  // unmapped D:, web and folder shortcuts, installer lines, expandable
  // startup values and empty ones.
  const std::vector<Found> expected{
      {"Wrong app path", "HKEY_LOCAL_MACHINE", "gone.exe", "C:\\Apps\\gone.exe", ""},
      // An empty default value is reported under the sub-key's name.
      {"Wrong app path", "HKEY_LOCAL_MACHINE", "unnamed.exe", "unnamed.exe", ""},
      {"Missing helpfile", "HKEY_LOCAL_MACHINE", "lost.hlp", "lost.hlp", ""},
      {"Broken link", "HKEY_LOCAL_MACHINE", "Common Desktop", "C:\\gone.exe", "C:\\Users\\Public\\Desktop\\gone.lnk"},
      {"Broken link", "HKEY_CURRENT_USER", "Desktop", "C:\\Docs\\letter.txt", "C:\\Users\\Ann\\Desktop\\letter.lnk"},
      // What cannot be resolved is reported without a file.
      {"Startup file does not exist", "HKEY_LOCAL_MACHINE", "Lost", "", ""},
      {"Startup file does not exist", "HKEY_CURRENT_USER", "Gone", "", ""},
      {"Missing shared DLL", "HKEY_LOCAL_MACHINE", "C:\\Apps\\old.dll", "C:\\Apps\\old.dll", ""},
      {"Wrong uninstall information", "HKEY_LOCAL_MACHINE", "Lost", "C:\\Apps\\Gone\\uninstall.exe /S", ""},
  };
  EXPECT_EQ(found, expected);
  // Exactly one error is reported, and it comes from bad.lnk. The symbolic link also.lnk produces
  // neither an error nor an entry.
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("bad.lnk"), std::string::npos) << errors_[0];
}

// A value written in the 64-bit view of App Paths is still reported as 32, because both views
// share that key. Shared-library counts are read per view, with the 32-bit view read first.
TEST(InternalsCheck64Bit, EachViewIsReadOnceAndAKeyBothShowGivesOneEntry) {
  ToolsInstallation inst("startuplist");
  platform::Registry& registry = inst.target().registry();
  const std::string appPaths = "\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
  const auto text = [](const std::string& name, const std::string& data) {
    return platform::RegValue{name, platform::REG_SZ_T, platform::regStringData(data)};
  };
  // Application paths are one key for both views; shared libraries are not.
  registry.setValue(RegRoot::LocalMachine, appPaths + "native.exe", text("", "C:\\Gone\\native.exe"), RegView::View64);
  registry.setValue(RegRoot::LocalMachine, appPaths + "wow.exe", text("", "C:\\Gone\\wow.exe"), RegView::View32);
  registry.setValue(RegRoot::LocalMachine, kSharedDlls, text("C:\\Gone\\native.dll", ""), RegView::View64);
  registry.setValue(RegRoot::LocalMachine, kSharedDlls, text("C:\\Gone\\wow.dll", ""), RegView::View32);
  TSysInternals internals(inst.files());
  std::vector<std::string> names;
  for (const TSysInternalsSet& e : internals.Check())
    if (e.fileText.starts_with("C:\\Gone\\")) names.push_back(e.entryName + (e.view == RegView::View64 ? " 64" : " 32"));
  EXPECT_EQ(names, (std::vector<std::string>{"native.exe 32", "wow.exe 32", "C:\\Gone\\wow.dll 32",
                                             "C:\\Gone\\native.dll 64"}));
}

TEST_F(InternalsCheckTest, ReportLinesAndExclusionKeyNameTheEntry) {
  const auto entries = check();
  const TSysInternalsSet& link = entryNamed(entries, "Common Desktop");
  EXPECT_EQ(link.ExclusionKey(), "C:\\gone.exe=Broken link");
  EXPECT_TRUE(IsExcludedEntry(link, {"c:\\GONE.exe=Broken link"}));
  EXPECT_FALSE(IsExcludedEntry(link, {"C:\\gone.exe=Wrong app path"}));
  // Each entry gives five lines: category, the full location (root long name, key path and entry
  // name), file name, the shortcut as data, and a blank separator.
  EXPECT_EQ(InternalsReportLines({link}),
            (std::vector<std::string>{
                "Category: Broken link",
                "Location: HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
                "Folders\\Common Desktop",
                "Filename: C:\\gone.exe", "    Data: C:\\Users\\Public\\Desktop\\gone.lnk", ""}));
}

// Each entry is repaired once with a different choice. The installation is then reopened, so the
// results are read back from the hive files and shortcuts on disk.
TEST_F(InternalsCheckTest, RepairsWriteTheNewPathOrDeleteTheEntry) {
  const auto entries = check();
  InternalsRepair fixer = repair();
  // An entry is matched on both name and category, because "Lost" is both a startup entry and an
  // uninstall entry. The test fails when nothing matches.
  const auto apply = [&](const std::string& name, InternalsCategory category, InternalsChoice choice,
                         const std::string& path = {}) {
    for (const TSysInternalsSet& entry : entries)
      if (entry.entryName == name && entry.category == category) {
        const ToolChange change = fixer.Apply(entry, {choice, path});
        EXPECT_TRUE(change.done) << name << ": " << change.failure;
        return;
      }
    ADD_FAILURE() << "no entry " << name;
  };
  apply("gone.exe", InternalsCategory::AppPath, InternalsChoice::NewPath, "C:\\Apps\\good.exe");
  apply("unnamed.exe", InternalsCategory::AppPath, InternalsChoice::Delete);
  apply("lost.hlp", InternalsCategory::HelpFile, InternalsChoice::Delete);
  apply("Lost", InternalsCategory::RunFile, InternalsChoice::NewPath, "C:\\Apps\\good.exe");
  apply("Gone", InternalsCategory::RunFile, InternalsChoice::Ignore);
  apply("Lost", InternalsCategory::UninstallInfo, InternalsChoice::NewPath, "C:\\Apps\\uninst.exe");
  apply("Common Desktop", InternalsCategory::BrokenLink, InternalsChoice::NewPath, "C:\\Apps\\good.exe");
  apply("Desktop", InternalsCategory::BrokenLink, InternalsChoice::Delete);

  inst_.reopen();
  const platform::Registry& registry = inst_.target().registry();
  const std::string cv = "\\Software\\Microsoft\\Windows\\CurrentVersion\\";
  EXPECT_EQ(registry.stringValue(RegRoot::LocalMachine, cv + "App Paths\\gone.exe", ""), "C:\\Apps\\good.exe");
  EXPECT_FALSE(registry.keyExists(RegRoot::LocalMachine, cv + "App Paths\\unnamed.exe"));
  EXPECT_FALSE(registry.value(RegRoot::LocalMachine, "\\Software\\Microsoft\\Windows\\Help", "lost.hlp"));
  // Deleting lost.hlp leaves its sibling value found.hlp, so a Delete removes only the one value.
  EXPECT_TRUE(registry.value(RegRoot::LocalMachine, "\\Software\\Microsoft\\Windows\\Help", "found.hlp"));
  EXPECT_EQ(registry.stringValue(RegRoot::LocalMachine, cv + "Run", "Lost"), "C:\\Apps\\good.exe");
  // Ignore leaves the user's Run value exactly as it was.
  EXPECT_EQ(registry.stringValue(RegRoot::CurrentUser, cv + "Run", "Gone"), "C:\\Users\\Ann\\gone.exe /min");
  EXPECT_EQ(registry.stringValue(RegRoot::LocalMachine, cv + "Uninstall\\Lost", "UninstallString"),
            "C:\\Apps\\uninst.exe");
  const auto shortcut = platform::readShellLinkFile(inst_.files().ops(), "C:\\Users\\Public\\Desktop\\gone.lnk", 1252);
  ASSERT_TRUE(shortcut);
  EXPECT_EQ(shortcut->target, "C:\\Apps\\good.exe");
  // Deleting a broken link removes the shortcut file itself.
  EXPECT_FALSE(fs::exists(inst_.drive() / "Users/Ann/Desktop/letter.lnk"));
  // Every change but the ignored one was backed up first.
  EXPECT_EQ(archives(), 7u);
  // Nothing is left to report but the ignored entry and the library.
  std::vector<std::string> left;
  for (const TSysInternalsSet& e : check()) left.push_back(e.entryName);
  // Only the ignored startup entry and the library, which was never repaired here, are still
  // reported.
  EXPECT_EQ(left, (std::vector<std::string>{"Gone", "C:\\Apps\\old.dll"}));
}

// The repair moves the count to the new name: 3 under old.dll plus 2 under new.dll gives 5. The
// new name is given as "NEW.dll" but is read back as "new.dll". The unrelated shared.dll keeps its
// count of 1.
TEST_F(InternalsCheckTest, SharedLibraryRepairAddsTheCountsUnderTheNewNameAfterABackup) {
  const TSysInternalsSet entry = entryNamed(check(), "C:\\Apps\\old.dll");
  ASSERT_EQ(count("C:\\Apps\\old.dll"), 3u);
  ASSERT_EQ(count("C:\\Apps\\new.dll"), 2u);
  const ToolChange change = repair().Apply(entry, {InternalsChoice::NewPath, "C:\\Apps\\NEW.dll"});
  ASSERT_TRUE(change.done) << change.failure;
  // The change returns exactly one backup, placed directly in the recovery folder.
  ASSERT_EQ(change.backups.size(), 1u);
  EXPECT_EQ(change.backups[0].parent_path(), inst_.recoveryFolder()) << change.backups[0];
  inst_.reopen();
  EXPECT_EQ(count("C:\\Apps\\new.dll"), 5u);
  EXPECT_FALSE(count("C:\\Apps\\old.dll"));
  EXPECT_EQ(count("C:\\Windows\\System32\\shared.dll"), 1u);
}

TEST_F(InternalsCheckTest, AFailedRepairKeepsTheEntryWithTheReason) {
  // The entries are read while everything is still writable. The uninstall key is then deleted and
  // flushed before the hive becomes read-only, so that entry fails because it is gone and not
  // because of the permission.
  const auto entries = check();
  // The uninstall entry goes before the run: it is no longer there.
  inst_.target().registry().deleteKey(RegRoot::LocalMachine,
                                      "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lost");
  inst_.target().registry().flush();
  const fs::path software = inst_.drive() / "Windows/System32/config/SOFTWARE";
  // Only the machine hive SOFTWARE loses its write bits. The user hive and the shortcut files stay
  // writable.
  fs::permissions(software, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // Reopening makes the target open the hive in its read-only state, and `readOnly` repairs
  // through that target.
  inst_.reopen();
  InternalsRepair readOnly(inst_.target(), inst_.backups(), true);
  TSysInternals again(inst_.files());
  // The decision ignores every startup entry and deletes everything else. The result holds the
  // entries that were not repaired.
  const auto kept = RepairInternals(again, readOnly, entries, [](const TSysInternalsSet& e) {
    return InternalsDecision{e.category == InternalsCategory::RunFile ? InternalsChoice::Ignore : InternalsChoice::Delete, {}};
  });
  // The owner's write bit is restored as soon as the repair returns.
  fs::permissions(software, fs::perms::owner_write, fs::perm_options::add);
  std::vector<std::string> names;
  for (const TSysInternalsSet& e : kept) {
    names.push_back(e.entryName);
    EXPECT_FALSE(e.failure.empty()) << e.entryName;
  }
  // The user's hive and the shortcuts could be changed; the machine's hive
  // could not.
  EXPECT_EQ(names, (std::vector<std::string>{"gone.exe", "unnamed.exe", "lost.hlp", "C:\\Apps\\old.dll", "Lost"}));
  // The first failure names the read-only state.
  EXPECT_NE(kept[0].failure.find("read-only"), std::string::npos) << kept[0].failure;
  inst_.reopen();
  EXPECT_TRUE(inst_.target().registry().keyExists(
      RegRoot::LocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\gone.exe"));
  // The shortcut on the Common Desktop was deleted even though the machine hive could not be
  // changed.
  EXPECT_FALSE(fs::exists(inst_.drive() / "Users/Public/Desktop/gone.lnk"));
}

TEST_F(InternalsCheckTest, VanishedEntryIsNotRepairedAndSaysSo) {
  const TSysInternalsSet entry = entryNamed(check(), "gone.exe");
  // The key path plus the entry name is the App Paths sub-key, and it is deleted after the check
  // has reported it.
  inst_.target().registry().deleteKey(RegRoot::LocalMachine, entry.keyPath + entry.entryName);
  const ToolChange change = repair().Apply(entry, {InternalsChoice::NewPath, "C:\\Apps\\good.exe"});
  EXPECT_FALSE(change.done);
  EXPECT_NE(change.failure.find("no longer there"), std::string::npos) << change.failure;
  // No archive was written, so the entry's presence is checked before any backup is made.
  EXPECT_EQ(archives(), 0u);
}

// At step 0 the callback tries a nested Check and a nested RepairInternals. Each one throws
// InternalsBusy. Once the outer check returns, Running is false again, and a plain check finds the
// same number of entries.
TEST_F(InternalsCheckTest, CheckAndRepairNeverRunTwiceAtOnce) {
  TSysInternals internals(inst_.files());
  InternalsRepair fixer = repair();
  int refused = 0;
  internals.OnStep = [&](int step, int) {
    if (step != 0) return;
    EXPECT_TRUE(internals.Running());
    try {
      internals.Check();
    } catch (const InternalsBusy&) {
      ++refused;
    }
    try {
      RepairInternals(internals, fixer, {}, [](const TSysInternalsSet&) { return InternalsDecision{}; });
    } catch (const InternalsBusy&) {
      ++refused;
    }
  };
  const auto entries = internals.Check();
  EXPECT_EQ(refused, 2);
  EXPECT_FALSE(internals.Running());
  internals.OnStep = {};
  EXPECT_EQ(internals.Check().size(), entries.size());
}

// Names match without regard to case, so "Target.DLL" is found while "target.dll.bak" is not. The
// link to a folder is never entered, and the file link named "target.dll" is not reported. A
// missing root gives an empty result.
TEST_F(InternalsCheckTest, FolderSearchFindsEveryMatchAndNeverEntersALink) {
  const fs::path tree = inst_.drive() / "Tree";
  fs::create_directories(tree / "b" / "deep");
  fs::create_directories(tree / "a");
  std::ofstream(tree / "a" / "Target.DLL") << "x";
  std::ofstream(tree / "b" / "deep" / "target.dll") << "x";
  std::ofstream(tree / "target.dll.bak") << "x";
  // A junction back up the tree, as a user folder may hold.
  fs::create_directory_symlink(tree, tree / "b" / "loop");
  fs::create_symlink(tree / "a" / "Target.DLL", tree / "target.dll");
  std::vector<std::string> visited;
  const auto found = FindFilesNamed(inst_.files().ops(), "C:\\Tree\\", "target.dll",
                                    [&](const std::string& folder) { visited.push_back(folder); });
  EXPECT_EQ(found, (std::vector<std::string>{"C:\\Tree\\a\\Target.DLL", "C:\\Tree\\b\\deep\\target.dll"}));
  // Folders are visited parent first and in name order, with "a" before "b" even though "b" was
  // created first. They are given without a trailing backslash, although the root was passed with
  // one.
  EXPECT_EQ(visited, (std::vector<std::string>{"C:\\Tree", "C:\\Tree\\a", "C:\\Tree\\b", "C:\\Tree\\b\\deep"}));
  EXPECT_TRUE(FindFilesNamed(inst_.files().ops(), "C:\\Missing", "target.dll").empty());
}

TEST_F(InternalsCheckTest, FolderListingsAnswerAsThePathMapperDoes) {
  const fs::path drive = inst_.drive();
  fs::create_directory_symlink(drive / "Apps", drive / "Linked");
  fs::create_symlink(drive / "Apps" / "good.exe", drive / "Apps" / "alias.exe");
  std::ofstream(drive / "Apps" / "Twin.exe") << "x";
  std::ofstream(drive / "Apps" / "twin.exe") << "x";
  std::ofstream(drive / "top.sys") << "x";
  ListedFiles listed(inst_.files());
  // Each path's expected state is whatever TargetFiles says, so ListedFiles has to agree with the
  // path mapper on case, links, trailing dots and unmapped drives.
  for (const char* path : {
           "C:\\Apps\\good.exe",          // there
           "c:\\APPS\\GOOD.EXE",          // there, in another case
           "C:\\Apps",                      // a folder is no file
           "C:\\Apps\\gone.exe",          // not there
           "C:\\Gone\\gone.exe",          // nor its folder
           "C:\\Apps\\good.exe\\x.dll", // a file on the way
           "C:\\Linked\\good.exe",        // a link on the way is never followed
           "C:\\Apps\\alias.exe",         // a link is the link itself
           "C:\\Apps\\twin.exe",          // names that differ in case only
           "C:\\Apps\\good.exe.",         // Windows trims the dot
           "C:\\top.sys",                   // in the drive's root
           "D:\\Far\\far.exe",            // on a drive this run does not map
       })
    EXPECT_EQ(listed.fileState(path), inst_.files().fileState(path)) << path;
}

}  // namespace
}  // namespace kv::tools
