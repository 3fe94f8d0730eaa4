// What a change by the user sets off, with a scripted window standing in for
// the dialogs.
#include "config/setting_reactions.h"

#include <gtest/gtest.h>

#include <deque>

#include "config/ini_file.h"
#include "platform/private_registry.h"
#include "support/temp_dir.h"

namespace kv::config {
namespace {

// Answers the dialogs from a script and records what was asked.
class ScriptedWindow : public SettingChangeHost {
 public:
  // Answer for ScreenReader, which decides whether captions get an ON or OFF suffix.
  bool screenReader = false;
  std::deque<bool> answers;              // Yes/No and OK/Cancel, in order
  // What AskDelay returns; nullopt stands for a cancelled dialog.
  std::optional<int> delayAnswer;
  std::vector<std::string> asked;        // message keys and dialog titles
  // Minimum and maximum of each delay dialog shown, in order.
  std::vector<std::pair<int, int>> ranges;
  // Counts ApplyAfterChange calls, one for each handled change.
  int afterChanges = 0;

  bool ScreenReader() const override { return screenReader; }
  bool AskYesNo(std::string_view key) override { return next(key); }
  std::optional<int> AskDelay(const DelayDialog& dialog, int) override {
    asked.emplace_back(dialog.title);
    ranges.emplace_back(dialog.minimum, dialog.maximum);
    return delayAnswer;
  }
  bool EditWaitPrograms() override { return next("WaitPrograms"); }
  bool EditAlertSounds(SettingsTree&) override { return next("AlertSounds"); }
  bool EditViewers(SettingsTree&) override { return next("Viewers"); }
  bool EditProxy() override { return next("Proxy"); }
  void SetEasyMode(bool) override {}
  void SetBlindUser(bool) override {}
  void SetOneProcessor(bool) override {}
  void ApplyAfterChange(const SettingsTree&) override { ++afterChanges; }

 private:
  bool next(std::string_view what) {
    asked.emplace_back(what);
    // An empty script answers No, so any question left unscripted reads as a refusal.
    const bool answer = answers.empty() ? false : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
};

class SettingReactions : public ::testing::Test {
 protected:
  // Members are built in declaration order, and context_ comes last because it is built from
  // tree_, config_ and window_.
  SettingReactions()
      : registry_(platform::openPrivateRegistry(dir_.path())),
        config_(*registry_),
        context_{tree_, config_, window_, "/opt/kv/tarvexkv", dir_.path() / "Configuration.ini"} {
    config_.SetProductTag(kProductTag);
  }
  // What the user does: toggle the node, then the reactions run.
  std::string click(const std::string& path, bool value) {
    // The tree value is written before the reactions run, as a click would; the reactions may then
    // set it back.
    tree_.WriteSetting(path, value);
    return OnSettingChangedByUser(context_, path);
  }

  test::TempDir dir_;
  std::unique_ptr<platform::Registry> registry_;
  TVELConfigManager config_;
  SettingsTree tree_;
  ScriptedWindow window_;
  SettingChangeContext context_;
};

TEST_F(SettingReactions, CancellingTheRecoveryAgeLeavesTheNodeUnchecked) {
  // With no delayAnswer the dialog counts as cancelled and the node ends unchecked; the dialog
  // offers 7 to 90.
  click("Main\\RecoveryAged", true);
  EXPECT_FALSE(tree_.ReadSetting("Main\\RecoveryAged", true));
  EXPECT_EQ(window_.ranges.back(), std::make_pair(7, 90));

  window_.delayAnswer = 45;
  // With an answer of 45 the node ends checked even though the click cleared it, and both the
  // stored age and the caption show 45.
  click("Main\\RecoveryAged", false);
  EXPECT_TRUE(tree_.ReadSetting("Main\\RecoveryAged", false)) << "the node is checked whatever the click";
  EXPECT_EQ(config_.ReadIntegerDefault("", "RecoveryAged", 0), 45);
  EXPECT_EQ(tree_.SettingCaption("Main\\RecoveryAged"), "Age of recovery: 45");
}

TEST_F(SettingReactions, QuestionsAndDialogsThatClearTheNodeOnNo) {
  struct Case {
    const char* path;
    bool inStartup;
    bool answer;
    bool expectedAfter;
    std::size_t questions;
  };
  // Fields are path, inStartup, answer, expected state, questions asked: WebUpdate AutoCheck asks
  // once outside startup and keeps the answer, asks nothing during startup and stays checked, and
  // ProgramStart AutoCheck never asks.
  const Case cases[] = {
      {"Automation\\WebUpdate\\AutoCheck", false, false, false, 1},
      {"Automation\\WebUpdate\\AutoCheck", false, true, true, 1},
      {"Automation\\WebUpdate\\AutoCheck", true, false, true, 0},
      {"Automation\\ProgramStart\\AutoCheck", false, false, true, 0},
      {"Automation\\ProgramStart\\WaitPrograms", false, false, false, 1},
      {"Automation\\SystemStart\\WaitPrograms", false, true, true, 1},
      {"Automation\\WebUpdate\\UseProxy", false, false, false, 1},
  };
  for (const Case& c : cases) {
    window_.asked.clear();
    window_.answers = {c.answer};
    context_.inStartup = c.inStartup;
    // Each case starts from an unchecked node.
    tree_.WriteSetting(c.path, false);
    click(c.path, true);
    // The default passed is the opposite of the expectation, so a value that was never written
    // fails the check.
    EXPECT_EQ(tree_.ReadSetting(c.path, !c.expectedAfter), c.expectedAfter) << c.path;
    EXPECT_EQ(window_.asked.size(), c.questions) << c.path;
  }
}

TEST_F(SettingReactions, DelaysAreStoredOrTheNodeCleared) {
  window_.delayAnswer = std::nullopt;
  // A cancelled WaitStart dialog clears the node, while WaitMore with 30 stays checked and stores
  // WaitMoreDelay.
  click("Automation\\ProgramStart\\WaitStart", true);
  EXPECT_FALSE(tree_.ReadSetting("Automation\\ProgramStart\\WaitStart", true));
  window_.delayAnswer = 30;
  click("Automation\\SystemStart\\WaitMore", true);
  EXPECT_TRUE(tree_.ReadSetting("Automation\\SystemStart\\WaitMore", false));
  EXPECT_EQ(config_.ReadIntegerDefault("", "WaitMoreDelay", 0), 30);
  EXPECT_EQ(window_.asked, (std::vector<std::string>{"DialogTitleWaitDelayStart", "DialogTitleWaitDelayFound"}));
  // The ranges differ: 1 to 5 for the start delay and 1 to 60 for the found delay.
  EXPECT_EQ(window_.ranges, (std::vector<std::pair<int, int>>{{1, 5}, {1, 60}}));
}

TEST_F(SettingReactions, CancelledSoundAndViewerDialogsUndoTheChange) {
  // With an empty script the sound and viewer editors answer No, so each checkbox is cleared
  // again.
  click("Main\\AlertSounds\\AlertNothingFound", true);
  EXPECT_FALSE(tree_.ReadSetting("Main\\AlertSounds\\AlertNothingFound", true));
  click("Expert\\Viewer\\HelperUseFiles", true);
  EXPECT_FALSE(tree_.ReadSetting("Expert\\Viewer\\HelperUseFiles", true));
  window_.answers = {true};
  click("Main\\AlertSounds\\AlertSpyFound", false);
  // A sound clicked off stays off even though the scripted answer is Yes.
  EXPECT_FALSE(tree_.ReadSetting("Main\\AlertSounds\\AlertSpyFound", true));
}

TEST_F(SettingReactions, EveryChangeIsAppliedAndSavedWhileAutoSaveIsOn) {
  // Turning AutoSave on reports no problem, writes the program path as the key's default value and
  // saves the configuration file.
  EXPECT_EQ(click("Main\\AutoSave", true), "");
  EXPECT_EQ(config_.ReadStringDefault("", "", ""), "/opt/kv/tarvexkv");
  EXPECT_EQ(loadIniFile(context_.configurationFile).read("Main", "AutoSave"), "1");
  click("Main\\CreateBackups", false);
  EXPECT_EQ(loadIniFile(context_.configurationFile).read("Main", "CreateBackups"), "0");
  click("Main\\AutoSave", false);
  click("Main\\CreateBackups", true);
  // Once AutoSave is off, changes are still applied but no longer saved; afterChanges counts all
  // four clicks.
  EXPECT_EQ(loadIniFile(context_.configurationFile).read("Main", "CreateBackups"), "0") << "not saved without AutoSave";
  EXPECT_EQ(window_.afterChanges, 4);
}

TEST_F(SettingReactions, AFailedSaveIsReportedAndTheRestStillRuns) {
  // A folder in place of the configuration file makes the save fail.
  std::filesystem::create_directories(context_.configurationFile / "blocked");
  const std::string problem = click("Main\\CreateBackups", false);
  // The failure comes back as text naming the file, and ApplyAfterChange still runs once.
  EXPECT_NE(problem.find("Configuration.ini"), std::string::npos) << problem;
  EXPECT_EQ(window_.afterChanges, 1);
}

TEST_F(SettingReactions, ScreenReaderCaptionsSayOnOrOff) {
  // An existing ON or OFF suffix is replaced rather than a second one added.
  EXPECT_EQ(screenReaderCaption("Backups | ON", false), "Backups | OFF");
  EXPECT_EQ(screenReaderCaption("Backups", true), "Backups | ON");
  window_.screenReader = true;
  click("Main\\CreateBackups", false);
  click("Main\\CreateBackups", true);
  // With a screen reader on, the caption carries the state of the last click.
  EXPECT_EQ(tree_.SettingCaption("Main\\CreateBackups"), "Back up everything before it is removed | ON");
}

}  // namespace
}  // namespace kv::config
