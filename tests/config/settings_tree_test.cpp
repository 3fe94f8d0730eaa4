// The settings tree: every path the program reads, radio groups, the INI
// layout and a round trip through "Configuration.ini".
#include "config/settings_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "support/temp_dir.h"

namespace kv::config {
namespace {
namespace fs = std::filesystem;

// Every setting path the program reads somewhere.
const std::vector<std::string> kReadPaths = {
    "Automation\\OfferTempCleaner",
    "Automation\\ProgramStart\\AutoCheck",
    "Automation\\ProgramStart\\AutoFix",
    "Automation\\ProgramStart\\AutoImmunize",
    "Automation\\ProgramStart\\DontAsk",
    "Automation\\ProgramStart\\RerunAfterFix",
    "Automation\\ProgramStart\\WaitMore",
    "Automation\\ProgramStart\\WaitPrograms",
    "Automation\\ProgramStart\\WaitStart",
    "Automation\\SystemStart",
    "Automation\\SystemStart\\AutoCheck",
    "Automation\\SystemStart\\AutoClose",
    "Automation\\SystemStart\\AutoFix",
    "Automation\\SystemStart\\AutoRun",
    "Automation\\SystemStart\\RunOnce",
    "Automation\\SystemStart\\WaitMore",
    "Automation\\SystemStart\\WaitPrograms",
    "Automation\\SystemStart\\WaitStart",
    "Automation\\WebUpdate\\AutoCheck",
    "Automation\\WebUpdate\\RemindUpdate",
    "Automation\\WebUpdate\\UseProxy",
    "BugReport\\IncludeActiveX",
    "BugReport\\IncludeBHO",
    "BugReport\\IncludeBrowserPages",
    "BugReport\\IncludeClipboardText",
    "BugReport\\IncludeProcessList",
    "BugReport\\IncludeResults",
    "BugReport\\IncludeServices",
    "BugReport\\IncludeStartup",
    "BugReport\\IncludeSysInfo",
    "BugReport\\IncludeUninstall",
    "BugReport\\IncludeWinsockLSPs",
    "Expert\\ShowRecoveryButtons",
    "Expert\\ShowResultsButtons",
    "Expert\\ShredTracks",
    "Expert\\Viewer",
    "Expert\\Viewer\\HelperUseFiles",
    "Expert\\Viewer\\HelperUseFolders",
    "Expert\\Viewer\\HelperUseRegistry",
    "Installation\\StartmenuItem\\Advanced",
    "Installation\\StartmenuItem\\Easy",
    "Logfile\\IncludeLogDetails",
    "Logfile\\OverwriteLog",
    "Logfile\\WriteCheckLog",
    "Logfile\\WriteFixLog",
    "Look\\BlindUser",
    "Look\\HintOfTheDay",
    "Main\\AlertSounds\\AlertNothingFound",
    "Main\\AlertSounds\\AlertSpyFound",
    "Main\\AutoSave",
    "Main\\Compability",
    "Main\\ConfirmRestorePoint",
    "Main\\Confirmation",
    "Main\\CreateBackups",
    "Main\\CreateSystemBackups",
    "Main\\CreateSystemRestorePointInternals",
    "Main\\CreateSystemRestorePointSpyware",
    "Main\\CreateTrackBackups",
    "Main\\EasyMode",
    "Main\\IgnoreIncludeFileError",
    "Main\\Legals",
    "Main\\Priority\\ApplicationOneCPU",
    "Main\\Priority\\Higher",
    "Main\\Priority\\Highest",
    "Main\\Priority\\Idle",
    "Main\\Priority\\Lower",
    "Main\\Priority\\Lowest",
    "Main\\Priority\\Normal",
    "Main\\Priority\\ScannerOneCPU",
    "Main\\Priority\\TimeCritical",
    "Main\\RecoveryAged"
};

// Visits the nodes depth-first in preorder, each node before its children, with one recursion
// level for each level of the tree.
void forEach(const std::vector<std::unique_ptr<SettingNode>>& level, const std::function<void(const SettingNode&)>& f) {
  for (const auto& node : level) {
    f(*node);
    forEach(node->children, f);
  }
}

// The check runs both ways. Every path in kReadPaths must be found, and every node that is not in
// the list must be a Group. Each node must also carry a caption. The fixed count of 71 makes an
// entry dropped from the list fail the test.
TEST(SettingsTree, HoldsEveryPathTheProgramReadsAndOnlyGroupsBesides) {
  const SettingsTree tree;
  for (const std::string& path : kReadPaths) EXPECT_NE(tree.Find(path), nullptr) << path;
  forEach(tree.TopLevel(), [&](const SettingNode& node) {
    const std::string path = settingPath(node);
    const bool read = std::find(kReadPaths.begin(), kReadPaths.end(), path) != kReadPaths.end();
    EXPECT_TRUE(read || node.kind == SettingKind::Group) << path;
    EXPECT_FALSE(node.caption.empty()) << path;
  });
  EXPECT_EQ(kReadPaths.size(), 71u);
}

// Each read passes the opposite of the expected value as its default. A missing node would return
// that default, so a pass proves the node exists and holds the expected state.
TEST(SettingsTree, SafeDefaults) {
  const SettingsTree tree;
  struct Case {
    const char* path;
    bool on;
  };
  const Case cases[] = {
      {"Main\\CreateBackups", true},          {"Main\\CreateTrackBackups", true},
      {"Main\\Confirmation", true},           {"Main\\AutoSave", true},
      {"Main\\Priority\\Normal", true},       {"Automation\\ProgramStart\\AutoFix", false},
      {"Automation\\ProgramStart\\DontAsk", false}, {"Automation\\SystemStart\\AutoRun", false},
      {"Logfile\\WriteCheckLog", false},      {"Automation\\WebUpdate\\RemindUpdate", true},
  };
  for (const Case& c : cases) EXPECT_EQ(tree.ReadSetting(c.path, !c.on), c.on) << c.path;
}

// Paths are matched part by part on the backslash with case kept. Wrong case, an empty path, a
// leading or trailing separator and an empty middle part all miss. On a miss, ReadSetting returns
// its default, WriteSetting returns false and SettingCaption returns an empty string.
TEST(SettingsTree, PathsAreCaseSensitiveAndWholeParts) {
  SettingsTree tree;
  for (const char* path : {"main\\EasyMode", "Main\\easymode", "", "Main\\", "\\Main", "Main\\\\EasyMode"}) {
    EXPECT_EQ(tree.Find(path), nullptr) << path;
    EXPECT_FALSE(tree.ReadSetting(path, false)) << path;
    EXPECT_TRUE(tree.ReadSetting(path, true)) << path;
    EXPECT_FALSE(tree.WriteSetting(path, true)) << path;
    EXPECT_EQ(tree.SettingCaption(path), "") << path;
  }
}

// Selecting Idle clears Normal, a radio node in the same Priority group. ApplicationOneCPU shares
// that parent but stays on, so only radio siblings are cleared. Picking AutoRun clears RunOnce and
// leaves Idle alone, so a radio group never reaches into another group.
TEST(SettingsTree, SelectingARadioNodeClearsItsSiblingsOnly) {
  SettingsTree tree;
  tree.WriteSetting("Main\\Priority\\ApplicationOneCPU", true);
  EXPECT_TRUE(tree.WriteSetting("Main\\Priority\\Idle", true));
  EXPECT_TRUE(tree.ReadSetting("Main\\Priority\\Idle", false));
  EXPECT_FALSE(tree.ReadSetting("Main\\Priority\\Normal", true));
  EXPECT_TRUE(tree.ReadSetting("Main\\Priority\\ApplicationOneCPU", false));
  tree.WriteSetting("Automation\\SystemStart\\RunOnce", true);
  tree.WriteSetting("Automation\\SystemStart\\AutoRun", true);
  EXPECT_FALSE(tree.ReadSetting("Automation\\SystemStart\\RunOnce", true));
  EXPECT_TRUE(tree.ReadSetting("Main\\Priority\\Idle", false));
}

// A section names a parent path and a key names its child. A radio group is stored as one key
// named after the group, in its parent's section, whose value is the selected child, as in
// Priority=Highest. Unknown keys are skipped. WaitMore=5 reads as checked. SystemStart=Nothing
// names no child, so afterwards neither AutoRun nor RunOnce is selected.
TEST(SettingsTree, LoadsTheIniLayout) {
  SettingsTree tree;
  tree.Load(IniFile::parse(
      "[Main]\nPriority=Highest\nCreateBackups=0\nNoSuchNode=1\nConfirmation=yes\n"
      "[Root]\nMain=1\n"
      "[Automation\\SystemStart]\nAutoCheck=1\nWaitMore=5\n"
      "[Automation]\nSystemStart=Nothing\n"));
  EXPECT_TRUE(tree.ReadSetting("Main\\Priority\\Highest", false));
  EXPECT_FALSE(tree.ReadSetting("Main\\Priority\\Normal", true));
  EXPECT_FALSE(tree.ReadSetting("Main\\CreateBackups", true));
  EXPECT_TRUE(tree.ReadSetting("Main\\Confirmation", false)) << "a value that is no number keeps the state";
  EXPECT_TRUE(tree.ReadSetting("Automation\\SystemStart\\AutoCheck", false));
  EXPECT_TRUE(tree.ReadSetting("Automation\\SystemStart\\WaitMore", false));
  EXPECT_FALSE(tree.ReadSetting("Automation\\SystemStart\\AutoRun", true));
  EXPECT_FALSE(tree.ReadSetting("Automation\\SystemStart\\RunOnce", true));
}

// The file starts with a [Filesets] section in CRLF lines that the tree does not own, and
// SaveSettings has to keep it.
TEST(SettingsTree, RoundTripOfTheWholeTreeThroughConfigurationIni) {
  test::TempDir dir;
  const fs::path file = dir.path() / "Configuration.ini";
  std::ofstream(file) << "[Filesets]\r\nSpyware.tvi=0\r\n";

  SettingsTree changed;
  // Flip every check box and pick the last radio node of each group.
  std::vector<std::string> checks;
  // The path of every non-group node is collected first; the nodes are changed afterwards.
  forEach(changed.TopLevel(), [&](const SettingNode& node) {
    if (node.kind != SettingKind::Group) checks.push_back(settingPath(node));
  });
  for (const std::string& path : checks) {
    const SettingNode* node = changed.Find(path);
    // The state is read from the node before the write, so each check box ends at the opposite of
    // its default.
    if (node->kind == SettingKind::Check) changed.WriteSetting(path, !node->checked);
    // Radio nodes are written in tree order, so the last one of each group stays selected. For
    // Priority that is TimeCritical, which the file check below relies on.
    if (node->kind == SettingKind::Radio) changed.WriteSetting(path, true);
  }
  changed.SaveSettings(file);

  SettingsTree loaded;
  loaded.LoadSettings(file);
  for (const std::string& path : checks) {
    EXPECT_EQ(loaded.ReadSetting(path, false), changed.ReadSetting(path, false)) << path;
  }
  EXPECT_EQ(loadIniFile(file).read("Filesets", "Spyware.tvi"), "0");
  EXPECT_EQ(loadIniFile(file).read("Main", "Priority"), "TimeCritical");
  EXPECT_EQ(loadIniFile(file).read("Root", "Main"), std::nullopt) << "plain groups store nothing";
}

TEST(SettingsTree, RemovedNodesAreGone) {
  SettingsTree tree;
  // Once removed, Find misses and reads fall back to the default. Other nodes stay in place.
  tree.RemoveSetting("Main\\IgnoreIncludeFileError");
  EXPECT_EQ(tree.Find("Main\\IgnoreIncludeFileError"), nullptr);
  EXPECT_TRUE(tree.ReadSetting("Main\\IgnoreIncludeFileError", true));
  EXPECT_NE(tree.Find("Main\\CreateBackups"), nullptr);
}

}  // namespace
}  // namespace kv::config
