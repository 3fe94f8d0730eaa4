// Changes to startup entries over the "startuplist" installation, checked in
// the hive files as they are on disk afterwards, and in the recovery store.
#include "tools/startup_changes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fix/backup_restore.h"
#include "platform/shell_link.h"
#include "tools_installation.h"

namespace kv::tools {
namespace {

using platform::RegRoot;
using platform::RegView;
using test::kAnn;
namespace fs = std::filesystem;

// The HKLM Run key, read in the 64-bit view through value().
constexpr const char* kRun = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// Sibling key to which disabling moves a Run value and from which enabling brings it back.
constexpr const char* kRunDisabled = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run-";
// Ann's startup folder with its trailing backslash, so a file name can be appended directly.
constexpr const char* kStartup = "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\";

// Each test works on a fresh "startuplist" installation; changes are judged by reopening the
// hives, and backups by counting archives in the recovery folder.
class StartupChangesTest : public ::testing::Test {
 protected:
  StartupChangesTest() : installation_("startuplist") { refresh(); }

  void refresh(const StartupLocationSet& locations = DefaultStartupLocations()) {
    // changes_ is built from *list_, so it is dropped before the list it was made from is
    // replaced.
    changes_.reset();
    list_ = std::make_unique<TStartupList>(installation_.files());
    list_->Refresh(locations);
    // Changes go to the target's hives and files, and their backups go to the installation's
    // store.
    changes_ = std::make_unique<TStartupChanges>(*list_, installation_.target(), installation_.backups());
  }
  // Opens the hive files anew, as the next run would see them.
  void reopen(const StartupLocationSet& locations = DefaultStartupLocations()) {
    // Both objects were read from the current open of the hives, so they are dropped before
    // installation_.reopen and rebuilt from what it reads.
    changes_.reset();
    list_.reset();
    installation_.reopen();
    refresh(locations);
  }
  // Status is part of the match because one name can appear twice in a location, as "Clash" does,
  // active and disabled. With no match a non-fatal failure is added and 0 returned, so the test
  // goes on.
  std::size_t indexOf(std::string_view location, std::string_view value, TStartupStatus status) {
    for (std::size_t i = 0; i < list_->Count(); ++i)
      if ((*list_)[i].LocationText() == location && (*list_)[i].Value == value && (*list_)[i].Status == status)
        return i;
    ADD_FAILURE() << "no entry " << location << " " << value;
    return 0;
  }
  std::optional<platform::RegValue> value(const char* key, const char* name) {
    // Always the 64-bit view, where kRun lives on this target; an absent value gives an empty
    // optional.
    return installation_.target().registry().value(RegRoot::LocalMachine, key, name, RegView::View64);
  }
  // A missing folder means no backup was made yet, so it counts as zero instead of letting the
  // directory iterator throw. Each successful change in these tests adds one entry here.
  std::size_t archives() const {
    const auto folder = installation_.recoveryFolder();
    if (!fs::exists(folder)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  test::ToolsInstallation installation_;
  std::unique_ptr<TStartupList> list_;
  std::unique_ptr<TStartupChanges> changes_;
};

TEST_F(StartupChangesTest, DisableAndEnableMoveTheValueKeepingItsTypeWithABackupOfEachChange) {
  const auto before = value(kRun, "Expand");
  ASSERT_TRUE(before);
  ASSERT_EQ(before->type, platform::REG_EXPAND_SZ_T);
  // Disabling moves "Expand" from Run to Run- and must make exactly one backup.
  const ToolChange disabled = changes_->SetEnabled(indexOf("HK_LM:Run (64-bit)", "Expand", TStartupStatus::ssActive), false);
  ASSERT_TRUE(disabled.done) << disabled.failure;
  ASSERT_EQ(disabled.backups.size(), 1u);
  // Reopening shows the move was written to the hive files, not only held in memory.
  reopen();
  EXPECT_FALSE(value(kRun, "Expand"));
  // The whole RegValue is compared, so both the REG_EXPAND_SZ type and the data must survive the
  // move.
  EXPECT_EQ(value(kRunDisabled, "Expand"), before);

  // Indices change with each refresh, so the entry is found again, now under its disabled status.
  const ToolChange enabled =
      changes_->SetEnabled(indexOf("HK_LM:Run (64-bit)", "Expand", TStartupStatus::ssDisabled1), true);
  ASSERT_TRUE(enabled.done) << enabled.failure;
  reopen();
  EXPECT_EQ(value(kRun, "Expand"), before);
  EXPECT_FALSE(value(kRunDisabled, "Expand"));
  // One archive for the disable and one for the enable.
  EXPECT_EQ(archives(), 2u);

  // The first backup puts the value back where it was before the change.
  const auto restored = fix::RestoreBackup(disabled.backups.front(), fix::kDefaultBackupPassword, installation_.target());
  EXPECT_TRUE(restored.ok()) << restored.failure;
}

TEST_F(StartupChangesTest, ADestinationThatHasTheNameIsLeftAloneAndTheEntryKeepsItsState) {
  // "Clash" exists both in Run and in Run-; disabling it would overwrite the Run- value, so the
  // change is refused before anything is written.
  const std::size_t index = indexOf("HK_LM:Run (64-bit)", "Clash", TStartupStatus::ssActive);
  const ToolChange outcome = changes_->SetEnabled(index, false);
  EXPECT_FALSE(outcome.done);
  EXPECT_NE(outcome.failure.find("already has a value Clash"), std::string::npos) << outcome.failure;
  // A refused change leaves the in-memory status, the backup store and both values untouched.
  EXPECT_EQ((*list_)[index].Status, TStartupStatus::ssActive);
  EXPECT_EQ(archives(), 0u);
  reopen();
  EXPECT_EQ(platform::regDataAsString(value(kRun, "Clash")->data), "C:\\Tools\\tool.exe /clash");
  EXPECT_EQ(platform::regDataAsString(value(kRunDisabled, "Clash")->data), "C:\\Tools\\other.exe");
}

TEST_F(StartupChangesTest, AnEntrySwitchedOffInsideTheRunKeyIsEnabledInPlace) {
  // ssDisabled3 marks an entry switched off inside Run itself; enabling rewrites its data there,
  // so nothing appears in Run-.
  ASSERT_TRUE(changes_->SetEnabled(indexOf("HK_LM:Run (64-bit)", "Alt", TStartupStatus::ssDisabled3), true).done);
  reopen();
  EXPECT_EQ(platform::regDataAsString(value(kRun, "Alt")->data), "C:\\Tools\\alt.exe");
  EXPECT_FALSE(value(kRunDisabled, "Alt"));
}

TEST_F(StartupChangesTest, PlacesWithoutADisabledStateRefuseAndStayAsTheyAre) {
  // The disabled-startup store needs the configuration tool of a running
  // Windows: nothing may look switched on here.
  const std::size_t store = indexOf("Startup (disabled) (64-bit)", "Old", TStartupStatus::ssDisabled1);
  EXPECT_FALSE(changes_->SetEnabled(store, true).done);
  EXPECT_EQ((*list_)[store].Status, TStartupStatus::ssDisabled1);
  // Boot Execute is read only with AllStartupLocations, and it has no disabled form either, so
  // disabling it fails too.
  refresh(AllStartupLocations());
  EXPECT_FALSE(changes_->SetEnabled(indexOf("Boot Execute", "BootExecute", TStartupStatus::ssActive), false).done);
}

TEST_F(StartupChangesTest, ANewCommandKeepsTheTypeAndTheOtherLinesOfAMultiString) {
  // Boot Execute is listed only with the full set of locations.
  refresh(AllStartupLocations());
  // For a REG_MULTI_SZ value only the entry's own line is replaced; the second line stays where it
  // was.
  ASSERT_TRUE(changes_->ChangeCommand(indexOf("Boot Execute", "BootExecute", TStartupStatus::ssActive),
                                      "autocheck autochk /p *").done);
  ASSERT_TRUE(changes_->ChangeCommand(indexOf("HK_LM:Run (64-bit)", "Expand", TStartupStatus::ssActive),
                                      "%SystemRoot%\\System32\\exp.exe").done);
  reopen(AllStartupLocations());
  const auto boot = installation_.target().registry().value(
      RegRoot::LocalMachine, "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager", "BootExecute");
  ASSERT_TRUE(boot);
  EXPECT_EQ(boot->type, platform::REG_MULTI_SZ_T);
  EXPECT_EQ(platform::regDataAsMultiString(boot->data),
            (std::vector<std::string>{"autocheck autochk /p *", "C:\\Tools\\tool.exe second"}));
  EXPECT_EQ(value(kRun, "Expand")->type, platform::REG_EXPAND_SZ_T);
  // One archive per changed command.
  EXPECT_EQ(archives(), 2u);
}

TEST_F(StartupChangesTest, DeleteRemovesValueOrStoreKeyAfterABackupAndFinallyTheListEntry) {
  const std::size_t count = list_->Count();
  // Each index is looked up just before its Delete, because removing an entry shifts the ones
  // after it.
  ASSERT_TRUE(changes_->Delete(indexOf("HK_LM:Run (64-bit)", "Far", TStartupStatus::ssActive)).done);
  ASSERT_TRUE(changes_->Delete(indexOf("Startup (disabled) (64-bit)", "Old", TStartupStatus::ssDisabled1)).done);
  ASSERT_TRUE(changes_->Delete(indexOf("WinLogon (64-bit)", "Evil", TStartupStatus::ssActive)).done);
  // The entries leave the list at once, and one backup is made per deletion.
  EXPECT_EQ(list_->Count(), count - 3);
  EXPECT_EQ(archives(), 3u);
  reopen();
  // After reopening the count is still three lower, so the deletions reached the target.
  EXPECT_EQ(list_->Count(), count - 3);
  EXPECT_FALSE(value(kRun, "Far"));
}

TEST_F(StartupChangesTest, WinlogonNotifyMovesItsWholeSubtree) {
  // Disabling a Winlogon Notify entry moves its whole key, subkeys included, from Notify to
  // Notify_Disabled.
  ASSERT_TRUE(changes_->SetEnabled(indexOf("WinLogon (64-bit)", "Evil", TStartupStatus::ssActive), false).done);
  reopen();
  const auto& registry = installation_.target().registry();
  const std::string moved = "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify_Disabled\\Evil";
  // A value one level down, under Events, shows the subtree was moved with its contents.
  EXPECT_EQ(registry.stringValue(RegRoot::LocalMachine, moved + "\\Events", "Logon", RegView::View64), "EvilLogon");
  EXPECT_FALSE(registry.keyExists(RegRoot::LocalMachine,
                                  "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify\\Evil",
                                  RegView::View64));
  // After reopening the entry is listed again, now as disabled.
  EXPECT_NO_FATAL_FAILURE(indexOf("WinLogon (64-bit)", "Evil", TStartupStatus::ssDisabled1));
}

TEST_F(StartupChangesTest, StartupShortcutsRenameRefuseATakenNameAndNewOnesGetAFreeName) {
  const platform::FileOps files(installation_.target().drives());
  platform::ShellLink link;
  link.target = "C:\\Tools\\tool.exe";
  ASSERT_TRUE(platform::writeShellLinkFile(files, std::string(kStartup) + "Tool.lnk", link, 1252));
  // This disabled twin already holds the name that disabling Tool.lnk would rename it to.
  ASSERT_TRUE(platform::writeShellLinkFile(files, std::string(kStartup) + "Tool.lnk.disabled", link, 1252));
  refresh();
  const std::size_t tool = indexOf("Startup (user)", "Tool.lnk", TStartupStatus::ssActive);
  // The rename is refused instead of replacing the twin: status and file stay as they were.
  EXPECT_FALSE(changes_->SetEnabled(tool, false).done);
  EXPECT_EQ((*list_)[tool].Status, TStartupStatus::ssActive);
  EXPECT_EQ(files.state(std::string(kStartup) + "Tool.lnk"), platform::PathState::Exists);

  // With Tool.lnk taken, the new link for the name "Tool" is written as Toolx.lnk, with the given
  // target and the fixed link description.
  const ToolChange inserted = changes_->Insert({kAnn, NewRunKind::StartupGroup, "Tool", "C:\\Tools\\alt.exe"});
  ASSERT_TRUE(inserted.done) << inserted.failure;
  const auto created = platform::readShellLinkFile(files, std::string(kStartup) + "Toolx.lnk", 1252);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->target, "C:\\Tools\\alt.exe");
  EXPECT_EQ(created->description, kStartupLinkDescription);
}

TEST_F(StartupChangesTest, NewRunValuesAreWrittenForAllUsersOrOneUserAndNeverOverAnExistingOne) {
  // An empty user writes for all users; the value is read back from the 32-bit view of HKLM Run.
  ASSERT_TRUE(changes_->Insert({"", NewRunKind::Run, "Fresh", "C:\\Tools\\tool.exe"}).done);
  // With kAnn the value goes to that user's RunServices key.
  ASSERT_TRUE(changes_->Insert({kAnn, NewRunKind::RunServices, "Mine", "C:\\Tools\\alt.exe"}).done);
  // A second "Fresh" is refused instead of replacing the first.
  EXPECT_FALSE(changes_->Insert({"", NewRunKind::Run, "Fresh", "C:\\Other.exe"}).done);
  reopen();
  EXPECT_NO_FATAL_FAILURE(indexOf("HK_LM:Run (32-bit)", "Fresh", TStartupStatus::ssActive));
  EXPECT_NO_FATAL_FAILURE(indexOf("HK_CU:RunServices", "Mine", TStartupStatus::ssActive));
}

TEST_F(StartupChangesTest, IniEntriesRenameTheirKeyKeepEveryOtherLineAndRefuseATakenName) {
  const fs::path winIni = installation_.drive() / "Windows/win.ini";
  // Disabling an INI entry renames its key from Load to Load- and keeps its value.
  ASSERT_TRUE(changes_->SetEnabled(indexOf("Win.ini", "Load", TStartupStatus::ssActive), false).done);
  // "Run=" is there already, empty: enabling "run-" must not replace it.
  const ToolChange clash = changes_->SetEnabled(indexOf("Win.ini", "run-", TStartupStatus::ssDisabled1), true);
  EXPECT_FALSE(clash.done);
  ASSERT_TRUE(changes_->Delete(indexOf("System.ini", "Shell", TStartupStatus::ssActive)).done);
  // Two archives: the refused enable made no backup.
  EXPECT_EQ(archives(), 2u);
  std::ifstream in(winIni, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Line endings, the comment line, the other sections and the refused run- line are all kept byte
  // for byte.
  EXPECT_EQ(text, "; for 16-bit app support\r\n[fonts]\r\n[Windows]\r\nLoad-=C:\\Tools\\tool.exe\r\nRun=\r\n"
                  "run-=C:\\Tools\\alt.exe\r\n[extensions]\r\nini=notepad.exe ^.ini\r\n");
  std::ifstream system(installation_.drive() / "Windows/system.ini", std::ios::binary);
  const std::string systemText((std::istreambuf_iterator<char>(system)), std::istreambuf_iterator<char>());
  // Deleting Shell removes only its own line from system.ini.
  EXPECT_EQ(systemText, "[Boot]\r\n[drivers]\r\nwave=mmdrv.dll\r\n");
  reopen();
  // Disabled INI keys read back as entries with the dash kept in the name.
  EXPECT_NO_FATAL_FAILURE(indexOf("Win.ini", "Load-", TStartupStatus::ssDisabled1));
}

// A non-empty result from LinkNameRefusal means the name is refused.
TEST(LinkNameRefusal, NamesThatCouldLeaveTheStartupFolderOrAreNoFileNames) {
  struct Case {
    const char* name;
    bool refused;
  };
  for (const Case& c : std::vector<Case>{
           {"Tool", false},
           {"My Tool 2", false},
           {"", true},
           {"..", true},
           {"..\\..\\Windows\\evil", true},
           {"a/b", true},
           {"a\\b", true},
           {"a:b", true},
           {"name.", true},  // Windows drops the dot: another file than asked for
       }) {
    // Either separator, a colon or a name made only of dots would put the link outside the startup
    // folder or name no proper file.
    EXPECT_EQ(!LinkNameRefusal(c.name).empty(), c.refused) << c.name;
  }
}

}  // namespace
}  // namespace kv::tools
