// The settings section's pages: file sets and their quick selections, the
// settings tree, download folders, the scheduled scan and the statistics.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <array>
#include <map>

#include "config/messages.h"
#include "config/settings_startup.h"
#include "core/file_set_presets.h"
#include "core/launch_plan.h"
#include "core/session_operations.h"
#include "core/scheduled_scan.h"
#include "core/system_start.h"
#include "platform/host_files.h"
#include "platform/user_timer.h"
#include "rules/ansi_case.h"
#include "rules/rule_file_writer.h"
#include "update/proxy_settings.h"
#include "ui/actions.h"
#include "ui/download_folders_page.h"
#include "ui/filesets_page.h"
#include "ui/scheduler_page.h"
#include "ui/settings_page.h"
#include "ui/statistics_page.h"
#include "window_fixture.h"

namespace kv::test {
namespace {
namespace fs = std::filesystem;

using Marks = std::map<std::string, bool>;

// A real packed rule file of one product, its checksum in the header.
void writeRuleFile(const fs::path& file, const std::string& product) {
  // The header declares one rule and the body holds exactly one product section, so the page's
  // hint can report a rule count of 1. The product name goes into the info line, the section and
  // the registry key, so each file's content differs.
  const std::vector<std::string> lines = rules::withChecksumHeader(
      {"// count: 1", "// author: Test", "// info: " + product, "", ":: " + product,
       "RegyKey:<$REG_SETTINGS>,HKEY_LOCAL_MACHINE,\\SOFTWARE," + product});
  // The lines are written packed in the enciphered form, so the page has to read them the way it
  // reads a shipped rule file.
  platform::host::writeWholeFile(file, rules::packRuleFile(lines, rules::PackForm::Enciphered));
}

// Only these four rule files: letter case in their names decides the quick
// selections.
void fourRuleFiles(const fs::path& program) {
  // Every .tvi and .uti file already in Includes is deleted first. That leaves only the four
  // written below, so the session has six sets: two built-in groups plus these four files.
  const fs::path includes = program / "Includes";
  for (const auto& entry : fs::directory_iterator(includes)) {
    const std::string ext = entry.path().extension().string();
    // Extensions are compared without regard to case, so an upper-case ".TVI" left in the folder
    // is removed as well.
    if (rules::equalsAnsiNoCase(ext, ".tvi") || rules::equalsAnsiNoCase(ext, ".uti")) fs::remove(entry.path());
  }
  // Going by the expected marks below, the minimal selection checks Tarvexs.tvi and abcC.TVI,
  // while the MAM selection checks abcC.TVI alone.
  writeRuleFile(includes / "Tarvexs.tvi", "Main");
  writeRuleFile(includes / "abcC.TVI", "Active");
  writeRuleFile(includes / "Other.tvi", "Other");
  // This is the only usage-track file. Checking it also checks the usage-track group, and the
  // tracks selection checks only this file and that group.
  writeRuleFile(includes / "Tracks.uti", "Tracks");
}

// Opens the window in advanced mode over the four rule files and shows the file-sets page, so
// every test starts on that page.
class FileSetsPageTest : public WindowTest {
 protected:
  // fourRuleFiles is passed to the fixture together with the program folder, so the window sees
  // only those rule files.
  FileSetsPageTest() : WindowTest({"/advancedmode"}, fourRuleFiles) {
    page_ = window().findChild<ui::TFilesetsPage*>(QStringLiteral("tabFilesets"));
    window().showPage(page_);
  }

  // Reads the check state from the session's file sets, keyed by caption. A map makes the
  // comparison independent of list order.
  Marks sessionMarks() {
    Marks marks;
    for (const rules::FileSet& set : session().ruleFiles.fileSets.items()) marks[set.caption] = set.checked;
    return marks;
  }
  // QTreeWidgetItemIterator visits children as well as top-level rows. Group rows and the file
  // rows under them therefore all appear, keyed by their column-0 caption.
  Marks shownMarks() const {
    Marks marks;
    auto* list = page_->findChild<QTreeWidget*>(QStringLiteral("vstFilesets"));
    for (QTreeWidgetItemIterator it(list); *it; ++it)
      marks[(*it)->text(0).toStdString()] = (*it)->checkState(0) == Qt::Checked;
    return marks;
  }
  // Spyware group, Tarvexs.tvi, abcC.TVI, Other.tvi, usage-track group, Tracks.uti.
  static Marks marks(std::array<bool, 6> m) {
    // The array order is fixed: m[0] is the spyware group, m[1] to m[3] are the three .tvi files,
    // m[4] is the usage-track group and m[5] is Tracks.uti.
    return {{config::Message("Internal1"), m[0]}, {"Tarvexs.tvi", m[1]}, {"abcC.TVI", m[2]}, {"Other.tvi", m[3]},
            {config::Message("Internal3"), m[4]}, {"Tracks.uti", m[5]}};
  }
  // Loads the user settings file from disk on every call, so it shows what the page has just saved
  // rather than an in-memory copy.
  config::IniFile configuration() const { return config::loadIniFile(data() / config::kUserSettingsFile); }

  ui::TFilesetsPage* page_ = nullptr;
};

TEST_F(FileSetsPageTest, QuickSelectionsCheckTheirSets) {
  struct Case {
    const char* action;
    Marks expected;
  };
  const Case cases[] = {
      {"aFilesetsSelectAll", marks({true, true, true, true, true, true})},
      {"aFilesetsSelectMin", marks({true, true, true, false, false, false})},
      {"aFileSetsSelectMAM", marks({true, false, true, false, false, false})},
      {"aFilesetsSelectSpyware", marks({true, true, true, true, false, false})},
      // The built-in spyware group always runs, so it stays checked.
      {"aFilesetsSelectTracks", marks({true, false, false, false, true, true})},
  };
  // Exactly six sets must be loaded, otherwise the six-entry expectations below mean nothing.
  ASSERT_EQ(sessionMarks().size(), 6u);
  // From everything checked and from the opposite selection, so that both
  // checking and unchecking show.
  for (const char* start : {"aFilesetsSelectAll", "aFilesetsSelectTracks"})
    for (const Case& c : cases) {
      // Resets to a known selection before each case, because a quick selection's result must not
      // depend on what was checked before it.
      trigger(start);
      trigger(c.action);
      // Both the session model and the tree view must agree on the result, so a selection that
      // updates only one of them fails.
      EXPECT_EQ(sessionMarks(), c.expected) << start << " then " << c.action;
      EXPECT_EQ(shownMarks(), c.expected) << start << " then " << c.action;
    }
  // No quick selection may ask the user anything.
  EXPECT_TRUE(asker_->asked.empty());
}

// Stores the minimal selection as the user combination, switches to everything, then recalls the
// combination.
TEST_F(FileSetsPageTest, UserDefinedCombinationIsStoredAndRecalled) {
  trigger("aFilesetsSelectMin");
  trigger("aFileSetsStoreUserDefined");
  const config::IniFile stored = configuration();
  // Each set is stored under its caption as "1" or "0"; the built-in groups are stored under their
  // message captions.
  EXPECT_EQ(stored.read(core::kUserPresetSection, "abcC.TVI"), "1");
  EXPECT_EQ(stored.read(core::kUserPresetSection, "Other.tvi"), "0");
  EXPECT_EQ(stored.read(core::kUserPresetSection, config::Message("Internal3")), "0");

  trigger("aFilesetsSelectAll");
  trigger("aFilesetsSelectUserDefined");
  // The recalled state equals the minimal selection that was stored, not the select-all state in
  // force just before.
  EXPECT_EQ(sessionMarks(), marks({true, true, true, false, false, false}));
  EXPECT_EQ(shownMarks(), sessionMarks());

  // A set the combination does not name is unchecked; the check rules still
  // hold: the spyware group runs and a usage-track file brings its group.
  config::IniFile changed = stored;
  // After abcC.TVI is erased, the spyware group is set to "0" and Tracks.uti to "1". The expected
  // result is: abcC.TVI unchecked, the spyware group still checked, and the usage-track group
  // checked along with Tracks.uti.
  changed.eraseKey(core::kUserPresetSection, "abcC.TVI");
  changed.write(core::kUserPresetSection, config::Message("Internal1"), "0");
  changed.write(core::kUserPresetSection, "Tracks.uti", "1");
  // The edited file is written to disk before the recall, so the recall must read the file again
  // rather than reuse what it stored earlier.
  config::saveIniFile(data() / config::kUserSettingsFile, changed);
  trigger("aFilesetsSelectUserDefined");
  EXPECT_EQ(sessionMarks(), marks({true, true, false, false, true, true}));
}

// Clicks made in the tree go through the same check rules as the quick selections. Selecting a row
// fills the hint label with that file's details.
TEST_F(FileSetsPageTest, CheckRulesApplyToClicksAndTheHintFollowsTheSelection) {
  trigger("aFilesetsSelectAll");
  auto* list = page_->findChild<QTreeWidget*>(QStringLiteral("vstFilesets"));
  // Finds a row by its exact caption at any depth. value(0) yields null when nothing matches.
  const auto row = [&](const std::string& caption) {
    return list->findItems(QString::fromStdString(caption), Qt::MatchExactly | Qt::MatchRecursive).value(0);
  };
  // Unchecking the spyware group in the view does not stick, while unchecking the usage-track
  // group also unchecks Tracks.uti under it.
  row(config::Message("Internal1"))->setCheckState(0, Qt::Unchecked);
  row(config::Message("Internal3"))->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(sessionMarks(), marks({true, true, true, true, false, false}));
  EXPECT_EQ(shownMarks(), sessionMarks());

  // Making a row current is what updates the hint.
  list->setCurrentItem(row("Other.tvi"));
  const QString hint = page_->findChild<QLabel*>(QStringLiteral("lFilesetsHint"))->text();
  // The hint begins with "File: " followed by the Includes folder path.
  EXPECT_TRUE(hint.startsWith(QStringLiteral("File: ") + QString::fromStdString((program() / "Includes").string())))
      << hint.toStdString();
  // The count matches the single rule that writeRuleFile puts into each file.
  EXPECT_TRUE(hint.contains(QStringLiteral("Number of detection rules: 1"))) << hint.toStdString();
}

// Shows the settings tree in advanced mode. Each click goes through the page's tree row, as a
// user's click does.
class SettingsPageTest : public WindowTest {
 protected:
  SettingsPageTest() : WindowTest({"/advancedmode"}) {
    page_ = window().findChild<ui::TSettingsPage*>(QStringLiteral("tabSettings"));
    window().showPage(page_);
  }
  // gtest's ASSERT_NE returns only from this helper, so a missing row reports a failure but the
  // calling test goes on.
  void click(const std::string& path, bool checked) {
    QTreeWidgetItem* row = page_->row(path);
    ASSERT_NE(row, nullptr) << path;
    row->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  }
  // For every row in the settings table, a view item must exist exactly when the session tree
  // still has the node. Group nodes are skipped because they carry no check state of their own.
  void expectViewMatchesTree() {
    for (const auto& row : settingsTableRows()) {
      // Start-up removes the nodes that mean nothing on this host.
      const config::SettingNode* node = session().settings.Find(row);
      QTreeWidgetItem* item = page_->row(row);
      ASSERT_EQ(item != nullptr, node != nullptr) << row;
      if (!node || node->kind == config::SettingKind::Group) continue;
      EXPECT_EQ(item->checkState(0) == Qt::Checked, node->checked) << row;
    }
  }
  // Collects the path of every row in the static settings table, in table order.
  static std::vector<std::string> settingsTableRows() {
    std::vector<std::string> paths;
    for (const config::SettingRow& row : config::settingsTable()) paths.emplace_back(row.path);
    return paths;
  }

  ui::TSettingsPage* page_ = nullptr;
};

TEST_F(SettingsPageTest, ChangesReachTheSessionThroughTheirReactions) {
  struct Case {
    const char* path;
    bool clickTo;
    const char* question;  // asked on the way, or null
    core::Answer answer;
    bool expected;
  };
  // AutoCheck asks UpdateWarning; answering No leaves it off. Unchecking EasyMode asks
  // WarningAdvanced; answering No keeps it on.
  const Case cases[] = {
      {"Expert\\ShowResultsButtons", true, nullptr, core::Answer::No, true},
      {"Expert\\ShowResultsButtons", false, nullptr, core::Answer::No, false},
      {"Main\\Priority\\Highest", true, nullptr, core::Answer::No, true},
      {"Automation\\WebUpdate\\AutoCheck", true, "UpdateWarning", core::Answer::No, false},
      {"Automation\\WebUpdate\\AutoCheck", true, "UpdateWarning", core::Answer::Yes, true},
      {"Main\\EasyMode", true, nullptr, core::Answer::No, true},
      {"Main\\EasyMode", false, "WarningAdvanced", core::Answer::No, true},
      {"Main\\EasyMode", false, "WarningAdvanced", core::Answer::Yes, false},
  };
  for (const Case& c : cases) {
    // Clears the record of questions, so each case sees only the questions its own click raised.
    asker_->asked.clear();
    // The answer is queued before the click, because the click itself asks the question.
    if (c.question) asker_->answer(c.question, c.answer);
    click(c.path, c.clickTo);
    // The fallback is the opposite of the expected value, so a setting that cannot be read can
    // never pass.
    EXPECT_EQ(session().settings.ReadSetting(c.path, !c.expected), c.expected) << c.path;
    // Either exactly the case's question was asked once, or nothing was asked.
    EXPECT_EQ(asker_->asked, c.question ? std::vector<std::string>{c.question} : std::vector<std::string>{})
        << c.path;
    expectViewMatchesTree();
  }
  // Radio items are exclusive; the window follows the mode node.
  EXPECT_FALSE(session().settings.ReadSetting("Main\\Priority\\Normal", true));
  // The last EasyMode case ends unchecked, so the advanced-mode action must be checked.
  EXPECT_TRUE(ui::findAction(window(), "aModeAdvanced")->isChecked());
  // Saved at once while "Main\AutoSave" is checked.
  const config::IniFile saved = config::loadIniFile(data() / config::kUserSettingsFile);
  // The last ShowResultsButtons case unchecked it, so "0" is saved.
  EXPECT_EQ(saved.read("Main", "Priority"), "Highest");
  EXPECT_EQ(saved.read("Expert", "ShowResultsButtons"), "0");
}

TEST_F(SettingsPageTest, SystemStartEntryFollowsItsSettings) {
  // The autostart entry is a desktop file in the autostart folder. It is removed first so the test
  // starts without one.
  const fs::path entry = core::autostartFolder() / "TarvexKnV.desktop";
  fs::remove(entry);
  // Checking AutoCheck alone writes no entry.
  click("Automation\\SystemStart\\AutoCheck", true);
  EXPECT_FALSE(fs::exists(entry));
  // Checking AutoRun writes the entry, and its command carries /autocheck because AutoCheck is
  // already checked.
  click("Automation\\SystemStart\\AutoRun", true);
  ASSERT_TRUE(fs::exists(entry));
  EXPECT_NE(platform::host::readWholeFile(entry).find("/autocheck"), std::string::npos);
  // Unchecking AutoRun deletes the entry again.
  click("Automation\\SystemStart\\AutoRun", false);
  EXPECT_FALSE(fs::exists(entry));
}

// Accepts or cancels a dialog the way a user does, through its buttons.
void finish(QDialog& dialog, bool accept) {
  // Takes the dialog's first button box. Clicking its OK or Cancel button runs the dialog's own
  // accept or reject path.
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
}

TEST_F(SettingsPageTest, DelayDialogsStoreTheChosenNumberAndCancelClearsTheBox) {
  // The wait boxes ask when checked; the recovery age asks on every click
  // and keeps its box checked on OK.
  struct Case {
    const char* path;
    bool uncheckFirst;
    bool clickTo;
    const char* value;
    int chosen;
    bool accept;
    int stored;  // read back from the product key
  };
  // Example: WaitMore is first stored as 45. The next case unchecks it, re-checks it, picks 20 and
  // cancels; the box ends unchecked and 45 is still stored.
  const Case cases[] = {
      {"Automation\\ProgramStart\\WaitStart", false, true, "WaitStartDelay", 4, true, 4},
      {"Automation\\ProgramStart\\WaitMore", false, true, "WaitMoreDelay", 45, true, 45},
      {"Automation\\ProgramStart\\WaitMore", true, true, "WaitMoreDelay", 20, false, 45},
      {"Main\\RecoveryAged", false, false, "RecoveryAged", 99, true, 90},  // the range ends at 90
      {"Main\\RecoveryAged", false, false, "RecoveryAged", 10, false, 90},
  };
  for (const Case& c : cases) {
    if (c.uncheckFirst) click(c.path, false);
    // driveDialog runs the click, and the second lambda fills in and closes the dialog that the
    // click opens.
    driveDialog([&] { click(c.path, c.clickTo); },
                [&](QDialog& dialog) {
                  // QSpinBox clamps setValue to its maximum, so 99 becomes 90 in the RecoveryAged
                  // case.
                  child<QSpinBox>(dialog, "seDelay").setValue(c.chosen);
                  finish(dialog, c.accept);
                });
    // After OK the box reads checked, and after Cancel it reads unchecked. The fallback is the
    // opposite, so a missing setting fails.
    EXPECT_EQ(session().settings.ReadSetting(c.path, !c.accept), c.accept) << c.path;
    // The fallback -1 makes an unwritten value fail the comparison.
    EXPECT_EQ(core::productConfig(session()).ReadIntegerDefault("", c.value, -1), c.stored) << c.path;
  }
  // The caption shows the stored age, ending in ": 90".
  EXPECT_TRUE(session().settings.SettingCaption("Main\\RecoveryAged").ends_with(": 90"));
}

TEST_F(SettingsPageTest, TheWaitProgramsEditorKeepsItsListWithTheExclusionLists) {
  const char* path = "Automation\\ProgramStart\\WaitPrograms";
  driveDialog([&] { click(path, true); },
              [&](QDialog& dialog) {
                // The same path is added twice with different letter case, and the list must keep
                // it once in its first spelling.
                child<QLineEdit>(dialog, "edWaitProgram").setText(QStringLiteral("C:\\Tools\\backup.exe"));
                child<QPushButton>(dialog, "btnWaitProgramAdd").click();
                child<QLineEdit>(dialog, "edWaitProgram").setText(QStringLiteral("c:\\tools\\BACKUP.exe"));
                child<QPushButton>(dialog, "btnWaitProgramAdd").click();
                finish(dialog, true);
              });
  EXPECT_TRUE(session().settings.ReadSetting(path, false));
  // Expects saveAtClose to return an empty result for this session.
  EXPECT_TRUE(core::saveAtClose(session()).empty());
  // The first and last positions of "backup" in the file must coincide.
  EXPECT_EQ(platform::host::readWholeFile(data() / "Excludes" / "WaitFor.tve").find("backup"),
            platform::host::readWholeFile(data() / "Excludes" / "WaitFor.tve").rfind("backup"))
      << "listed once";
  EXPECT_NE(platform::host::readWholeFile(data() / "Excludes" / "WaitFor.tve").find("C:\\Tools\\backup.exe"),
            std::string::npos);

  // Unchecking and re-checking opens the editor again. Cancel there discards C:\other.exe and
  // keeps the list stored earlier.
  click(path, false);
  driveDialog([&] { click(path, true); },
              [&](QDialog& dialog) {
                child<QLineEdit>(dialog, "edWaitProgram").setText(QStringLiteral("C:\\other.exe"));
                child<QPushButton>(dialog, "btnWaitProgramAdd").click();
                finish(dialog, false);
              });
  EXPECT_FALSE(session().settings.ReadSetting(path, true)) << "Cancel clears the box";
  EXPECT_EQ(core::exclusionList(session(), rules::ExclusionFile::WaitFor),
            std::vector<std::string>{"C:\\Tools\\backup.exe"});
}

TEST_F(SettingsPageTest, AlertSoundAndViewerDialogsSetTheirBoxesAndStoreTheirFiles) {
  // Queues the path that the folders browse button will receive when it asks for a file.
  asker_->answerFile("ViewerFolders", "/opt/viewer/folders");
  driveDialog([&] { click("Expert\\Viewer\\HelperUseFiles", true); },
              [&](QDialog& dialog) {
                // The dialog opens with the box the user just clicked already checked.
                EXPECT_TRUE(child<QCheckBox>(dialog, "cbViewerFiles").isChecked()) << "the click shows";
                child<QLineEdit>(dialog, "edViewerFiles").setText(QStringLiteral("/opt/viewer/files"));
                child<QCheckBox>(dialog, "cbViewerFolders").setChecked(true);
                child<QPushButton>(dialog, "btnViewerFolders").click();
                finish(dialog, true);
              });
  const core::HelperPrograms helpers = core::readHelperPrograms(session());
  EXPECT_TRUE(helpers.useFiles);
  EXPECT_TRUE(helpers.useFolders);
  // The registry option was not touched, so it stays off.
  EXPECT_FALSE(helpers.useRegistry);
  EXPECT_EQ(helpers.files, "/opt/viewer/files");
  // The folders path comes from the browse answer, not from typing.
  EXPECT_EQ(helpers.folders, "/opt/viewer/folders");
  const config::IniFile saved = config::loadIniFile(data() / config::kUserSettingsFile);
  // The files path is written to the user settings at once, under Helpers.
  EXPECT_EQ(saved.read("Helpers", "Files"), "/opt/viewer/files");

  driveDialog([&] { click("Main\\AlertSounds\\AlertNothingFound", true); },
              [&](QDialog& dialog) {
                child<QLineEdit>(dialog, "edAlertNothingFound").setText(QStringLiteral("/sounds/clean.wav"));
                // Cancel leaves the box unchecked and writes no sound file, so the fallback "none"
                // comes back.
                finish(dialog, false);
              });
  EXPECT_FALSE(session().settings.ReadSetting("Main\\AlertSounds\\AlertNothingFound", true)) << "Cancel undoes";
  EXPECT_EQ(core::productConfig(session()).ReadStringDefault("", "WaveCleanSoundFile", "none"), "none");

  driveDialog([&] { click("Main\\AlertSounds\\AlertNothingFound", true); },
              [&](QDialog& dialog) {
                // The dialog also holds the AlertSpyFound box; unchecking it there unchecks that
                // setting too.
                child<QCheckBox>(dialog, "cbAlertSpyFound").setChecked(false);
                child<QLineEdit>(dialog, "edAlertNothingFound").setText(QStringLiteral("/sounds/clean.wav"));
                finish(dialog, true);
              });
  EXPECT_TRUE(session().settings.ReadSetting("Main\\AlertSounds\\AlertNothingFound", false));
  EXPECT_FALSE(session().settings.ReadSetting("Main\\AlertSounds\\AlertSpyFound", true));
  EXPECT_EQ(core::productConfig(session()).ReadStringDefault("", "WaveCleanSoundFile", "none"), "/sounds/clean.wav");
}

TEST_F(SettingsPageTest, TheProxyDialogKeepsTheLoginInThePrivateFile) {
  const char* path = "Automation\\WebUpdate\\UseProxy";
  driveDialog([&] { click(path, true); },
              [&](QDialog& dialog) {
                child<QLineEdit>(dialog, "edProxyHost").setText(QStringLiteral("proxy.example"));
                child<QLineEdit>(dialog, "edProxyPort").setText(QStringLiteral("3128"));
                child<QCheckBox>(dialog, "cbProxyLogin").setChecked(true);
                child<QLineEdit>(dialog, "edProxyUser").setText(QStringLiteral("u"));
                // The password contains a colon. The formatted address separates user and password
                // at the first colon: u, then p:q.
                child<QLineEdit>(dialog, "edProxyPassword").setText(QStringLiteral("p:q"));
                finish(dialog, true);
              });
  EXPECT_TRUE(session().settings.ReadSetting(path, false));
  const update::ProxySettings stored = update::loadProxySettings(data());
  EXPECT_EQ(update::formatProxyAddress(stored), "u:p:q@proxy.example:3128");
  // Masked to the permission bits, only owner read and write may remain, so neither group nor
  // others can read the login.
  EXPECT_EQ(fs::status(data() / update::kProxyFile).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Re-opening the dialog shows the stored host. Clearing it and cancelling must leave the stored
  // settings unchanged.
  click(path, false);
  driveDialog([&] { click(path, true); },
              [&](QDialog& dialog) {
                EXPECT_EQ(child<QLineEdit>(dialog, "edProxyHost").text(), QStringLiteral("proxy.example"));
                child<QLineEdit>(dialog, "edProxyHost").clear();
                finish(dialog, false);
              });
  EXPECT_FALSE(session().settings.ReadSetting(path, true)) << "Cancel clears the box";
  EXPECT_EQ(update::loadProxySettings(data()), stored);

  // A cleared host accepted with OK turns the proxy off and deletes the private file.
  driveDialog([&] { click(path, true); },
              [&](QDialog& dialog) {
                child<QLineEdit>(dialog, "edProxyHost").clear();
                finish(dialog, true);
              });
  EXPECT_FALSE(update::loadProxySettings(data()).enabled()) << "a cleared host means no proxy";
  EXPECT_FALSE(fs::exists(data() / update::kProxyFile));
}

class DownloadFoldersPageTest : public WindowTest {
 protected:
  // Clears the session's download folders before showing the page, so the list starts empty.
  DownloadFoldersPageTest() {
    page_ = window().findChild<ui::TDownloadFoldersPage*>(QStringLiteral("tabDirs"));
    session().downloadFolders.clear();
    window().showPage(page_);
  }
  // Returns the texts in the order the list shows them.
  QStringList shown() const {
    QStringList texts;
    auto* list = page_->findChild<QListWidget*>(QStringLiteral("lvDirs"));
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }
  ui::TDownloadFoldersPage* page_ = nullptr;
};

TEST_F(DownloadFoldersPageTest, HostFoldersBecomeTargetPathsAndOthersAreRefused) {
  // The link lives outside the target but resolves into it, so it must be added as that target's
  // Windows path.
  fs::create_directory_symlink(target() / "Users" / "Jane", dir_.path() / "jane");
  struct Case {
    fs::path host;
    std::vector<std::string> expected;  // the list afterwards
  };
  // Example: target()/Users/../ProgramData is normalized and becomes C:\ProgramData\. The data
  // folder lies outside the target, so it is refused.
  const Case cases[] = {
      {target() / "Windows", {"C:\\Windows\\"}},
      // Already listed: Windows names compare without regard to case.
      {target() / "WINDOWS", {"C:\\Windows\\"}},
      {dir_.path() / "jane", {"C:\\Windows\\", "C:\\Users\\Jane\\"}},
      {target() / "Users" / ".." / "ProgramData", {"C:\\Windows\\", "C:\\Users\\Jane\\", "C:\\ProgramData\\"}},
      // Outside the target: refused with a message.
      {data(), {"C:\\Windows\\", "C:\\Users\\Jane\\", "C:\\ProgramData\\"}},
  };
  for (const Case& c : cases) {
    // Queues the folder the add action's picker will receive.
    asker_->answerFile("DownloadFolderAdd", c.host);
    trigger("aDirsAdd");
    EXPECT_EQ(session().downloadFolders, c.expected) << c.host;
  }
  // Only the refused data folder produces a message, and that message names its path.
  ASSERT_EQ(asker_->told.size(), 1u);
  EXPECT_NE(asker_->told[0].find(data().string()), std::string::npos) << asker_->told[0];
  EXPECT_EQ(shown(), (QStringList{"C:\\Windows\\", "C:\\Users\\Jane\\", "C:\\ProgramData\\"}));

  auto* list = page_->findChild<QListWidget*>(QStringLiteral("lvDirs"));
  list->item(1)->setSelected(true);
  trigger("aDirsRemove");
  EXPECT_EQ(session().downloadFolders, (std::vector<std::string>{"C:\\Windows\\", "C:\\ProgramData\\"}));
  EXPECT_EQ(shown(), (QStringList{"C:\\Windows\\", "C:\\ProgramData\\"}));
}

TEST_F(DownloadFoldersPageTest, DroppedFoldersAreAddedTheSameWay) {
  QMimeData mime;
  // Three folders are dropped. The data folder is outside the target, so only Tom and Windows are
  // added, in drop order, with one message.
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((target() / "Users" / "Tom").string())),
                QUrl::fromLocalFile(QString::fromStdString(data().string())),
                QUrl::fromLocalFile(QString::fromStdString((target() / "Windows").string()))});
  // A drop reaches the widget that accepted the drag's entering.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers the event at once, so acceptance can be checked on the next line.
  QCoreApplication::sendEvent(page_, &enter);
  ASSERT_TRUE(enter.isAccepted());
  // Without the accepted enter event, this drop would not be handled.
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(page_, &drop);
  EXPECT_EQ(session().downloadFolders, (std::vector<std::string>{"C:\\Users\\Tom\\", "C:\\Windows\\"}));
  EXPECT_EQ(asker_->told.size(), 1u);
}

class SchedulerPageTest : public WindowTest {
 protected:
  // Removes any user timer units before and after each test, so no job from the host or from
  // another test is visible.
  SchedulerPageTest() {
    page_ = window().findChild<ui::TSchedulerPage*>(QStringLiteral("tabScheduler"));
    platform::removeUserTimer(page_->units());
    window().showPage(page_);
  }
  ~SchedulerPageTest() override { platform::removeUserTimer(page_->units()); }
  QString label(const char* name) const { return page_->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
  QCheckBox* box(const char* name) const { return page_->findChild<QCheckBox*>(QString::fromLatin1(name)); }
  bool enabled(const char* action) { return ui::findAction(window(), action)->isEnabled(); }
  // Builds the full command the page should write from the session's executable, the target
  // drives, the data folder and the given parameters.
  std::vector<std::string> expectedCommand(const char* parameters) {
    return core::scheduledCommand(session().executable, session().target->drives(), session().folders.data,
                                  parameters);
  }

  ui::TSchedulerPage* page_ = nullptr;
};

TEST_F(SchedulerPageTest, AddWritesTheTimerAndItsBoxesChangeItsParameters) {
  EXPECT_TRUE(enabled("aSettingsSchedulerAddTask"));
  EXPECT_FALSE(enabled("aSettingsSchedulerEditTask"));
  EXPECT_FALSE(enabled("aSettingsSchedulerRemoveTask"));

  // Clicking a box while there is no job only changes the parameters; no unit file is written.
  box("cbSettingsSchedulerAutoFix")->click();  // no job yet: nothing written
  EXPECT_FALSE(fs::exists(page_->units().service));
  // The add action writes the job with the AutoFix parameter from the box clicked above.
  trigger("aSettingsSchedulerAddTask");
  auto job = platform::readUserTimer(page_->units());
  ASSERT_TRUE(job);
  EXPECT_EQ(job->command, expectedCommand("/AUTOCHECK /AUTOFIX"));
  EXPECT_EQ(job->command.at(1), "--target=" + target().string());
  // An empty calendar means the job has no trigger.
  EXPECT_TRUE(job->calendar.empty());
  EXPECT_EQ(label("lSchedulerParameters"), QStringLiteral("/AUTOCHECK /AUTOFIX"));
  EXPECT_EQ(label("lSchedulerTriggers"), QString());
  // Without a trigger the job is not scheduled; without a reachable service
  // manager that is what shows instead.
  const QString status = label("lSchedulerStatus");
  // With no trigger the job shows as not scheduled; if no service manager can be reached, that
  // message shows instead.
  EXPECT_TRUE(status == QString::fromStdString(config::Message("SchedulerTaskNotScheduled")) ||
              status == QString::fromStdString(config::Message("SchedulerServiceNotRunning")))
      << status.toStdString();
  // Once a job exists, Add is disabled and Edit and Remove are enabled.
  EXPECT_FALSE(enabled("aSettingsSchedulerAddTask"));
  EXPECT_TRUE(enabled("aSettingsSchedulerEditTask"));
  EXPECT_TRUE(enabled("aSettingsSchedulerRemoveTask"));

  // Each box click rewrites the stored command and the parameters label.
  box("cbSettingsSchedulerAutoClose")->click();
  EXPECT_EQ(platform::readUserTimer(page_->units())->command, expectedCommand("/AUTOCHECK /AUTOFIX /AUTOCLOSE"));
  box("cbSettingsSchedulerAutoFix")->click();
  EXPECT_EQ(platform::readUserTimer(page_->units())->command, expectedCommand("/AUTOCHECK /AUTOCLOSE"));
  EXPECT_EQ(label("lSchedulerParameters"), QStringLiteral("/AUTOCHECK /AUTOCLOSE"));

  // Removing the job deletes both its service and timer files and enables Add again.
  trigger("aSettingsSchedulerRemoveTask");
  EXPECT_FALSE(fs::exists(page_->units().service));
  EXPECT_FALSE(fs::exists(page_->units().timer));
  EXPECT_TRUE(enabled("aSettingsSchedulerAddTask"));
}

TEST_F(SchedulerPageTest, ReadingShowsTriggersAndBoxesOfAJobEditedOutside) {
  // Writes a job with two calendar entries, as if it had been edited outside the program.
  platform::writeUserTimer(page_->units(),
                           {{"/opt/kv/tarvexkv", "/taskbarhide", "/autocheck", "/autoclose"}, {"daily", "Mon 10:00"}});
  trigger("aSettingsSchedulerPrepareNewTask");
  // Triggers are joined with ", ". The parameters leave out the executable and /taskbarhide and
  // keep their case as written.
  EXPECT_EQ(label("lSchedulerTriggers"), QStringLiteral("daily, Mon 10:00"));
  EXPECT_EQ(label("lSchedulerParameters"), QStringLiteral("/autocheck /autoclose"));
  // The box states follow the parameters that were read: there is no /autofix, and /autoclose is
  // present.
  EXPECT_FALSE(box("cbSettingsSchedulerAutoFix")->isChecked());
  EXPECT_TRUE(box("cbSettingsSchedulerAutoClose")->isChecked());

  // An unusable job can still be removed.
  platform::host::writeWholeFile(page_->units().service, "[Service]\n");
  // After the service file is cut down to a bare section header, reading reports an invalid job.
  // Remove stays enabled and Add stays disabled.
  trigger("aSettingsSchedulerPrepareNewTask");
  EXPECT_TRUE(label("lSchedulerStatus").startsWith(QString::fromStdString(config::Message("SchedulerInvalidTask"))));
  EXPECT_TRUE(enabled("aSettingsSchedulerRemoveTask"));
  EXPECT_FALSE(enabled("aSettingsSchedulerAddTask"));
}

class StatisticsPageTest : public WindowTest {};

TEST_F(StatisticsPageTest, ListsRecordedProductsAndResets) {
  // FunBar is recorded as found twice and FastDial as removed once before the page is shown.
  session().statistics->RecordFound("FunBar");
  session().statistics->RecordFound("FunBar");
  session().statistics->RecordRemoved("FastDial");
  auto* page = window().findChild<ui::TStatisticsPage*>(QStringLiteral("tabStatistics"));
  window().showPage(page);
  auto* list = page->findChild<QTreeWidget*>(QStringLiteral("lvStatistics"));
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // Here FastDial fills the first row. A zero found count shows as "-", and its removed count of 1
  // is in column 3.
  EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("FastDial"));
  EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("-"));
  EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("1"));
  // FunBar shows 2 in the found column, column 2 has text, and column 4 is empty.
  EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("2"));
  EXPECT_FALSE(list->topLevelItem(1)->text(2).isEmpty());
  EXPECT_TRUE(list->topLevelItem(1)->text(4).isEmpty());

  // Reset empties both the view and the stored statistics.
  trigger("aStatisticsReset");
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_TRUE(session().statistics->Entries().empty());
}

}  // namespace
}  // namespace kv::test
