/*
 * These tests cover how buildRunMode turns the settings tree and a CommandLine into a TRunMode.
 * The settings give the starting values and the recognised switches are applied after them.
 * applyFirstRunRule then clears the automation flags both in the mode and in the settings.
 * hostOptions separately reads the "--name=value" options and throws CommandLineError for values
 * it cannot use.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include "config/settings_tree.h"
#include "core/run_mode.h"

namespace kv::core {
namespace {

// The pointer to member lets one table check a different bool field of TRunMode in each row.
struct SwitchCase {
  std::vector<std::string> args;
  bool TRunMode::*member;
  bool expected;
};

// Settings at their defaults: EasyMode checked, every automation box clear.
TEST(RunModeSwitches, PrefixCaseAndExactNameDecide) {
  // Switches take "/" and are matched case-insensitively on the whole name, with no "=value". "-"
  // is accepted only for taskbarhide: "-autocheck", "-autofix" and "-advancedmode" all change
  // nothing. "/AutoScan" also sets AutoCheck. For conflicting switches the later one wins, and
  // unknown switches and file paths are ignored.
  const std::vector<SwitchCase> cases{
      {{"/AUTOCHECK"}, &TRunMode::AutoCheck, true},
      {{"-autocheck"}, &TRunMode::AutoCheck, false},
      {{"/autocheckx"}, &TRunMode::AutoCheck, false},
      {{"/autocheck=1"}, &TRunMode::AutoCheck, false},
      {{"autocheck"}, &TRunMode::AutoCheck, false},
      {{"/AutoScan"}, &TRunMode::AutoCheck, true},
      {{"-taskbarhide"}, &TRunMode::TaskbarHide, true},
      {{"/taskbarhide"}, &TRunMode::TaskbarHide, true},
      {{"/TaskBarHide"}, &TRunMode::TaskbarHide, true},
      {{"--taskbarhide"}, &TRunMode::TaskbarHide, false},
      {{"-autofix"}, &TRunMode::AutoFix, false},
      {{"/advancedmode"}, &TRunMode::EasyMode, false},
      {{"-advancedmode"}, &TRunMode::EasyMode, true},
      {{"/easymode", "/advancedmode"}, &TRunMode::EasyMode, false},
      {{"/unknown", "/fixall", "C:\\some\\file.tvi"}, &TRunMode::FixAll, true},
      {{"/verbose"}, &TRunMode::Verbose, true},
  };
  const config::SettingsTree settings;
  for (const SwitchCase& c : cases) {
    const TRunMode mode = buildRunMode(settings, CommandLine(c.args));
    EXPECT_EQ(mode.*c.member, c.expected) << c.args.front();
  }
}

// AutoFix comes from the setting because "-autofix" is not recognised. "/easymode" turns EasyMode
// back on although the setting cleared it.
TEST(RunModeSwitches, SettingsFirstThenSwitchesOnlySet) {
  config::SettingsTree settings;
  settings.WriteSetting("Automation\\ProgramStart\\AutoFix", true);
  settings.WriteSetting("Main\\EasyMode", false);
  const TRunMode mode = buildRunMode(settings, CommandLine({"/easymode", "-autofix"}));
  EXPECT_TRUE(mode.AutoFix);  // from the setting; "-autofix" is no switch
  EXPECT_TRUE(mode.EasyMode);
  EXPECT_FALSE(mode.AutoCheck);
}

// The switches and the settings both ask for automation, and the rule clears all of it. It also
// clears the AutoCheck and WaitStart settings, while AutoClose survives.
TEST(RunModeSwitches, FirstRunClearsAutomationWhateverTheSwitchesSaid) {
  config::SettingsTree settings;
  settings.WriteSetting("Automation\\ProgramStart\\AutoCheck", true);
  settings.WriteSetting("Automation\\ProgramStart\\WaitStart", true);
  TRunMode mode = buildRunMode(settings, CommandLine({"/autocheck", "/autofix", "/autoimmunize", "/autoclose",
                                                      "/waitmore", "/waitprograms"}));
  applyFirstRunRule(mode, settings);
  EXPECT_FALSE(mode.AutoCheck || mode.AutoFix || mode.AutoImmunize || mode.WaitStart || mode.WaitMore ||
               mode.WaitPrograms);
  EXPECT_TRUE(mode.AutoClose);
  EXPECT_FALSE(settings.ReadSetting("Automation\\ProgramStart\\AutoCheck", true));
  EXPECT_FALSE(settings.ReadSetting("Automation\\ProgramStart\\WaitStart", true));
}

TEST(HostOptionsTest, LinuxOptionsAreRead) {
  const HostOptions options = CommandLine({"--target=/mnt/win", "--drive=D:/mnt/data", "--drive=e:/srv/e",
                                           "--user=Bob", "--data=/tmp/kv", "/autocheck", "--other=1",
                                           "--backup=FunBar.zip", "--backup=old"})
                                  .hostOptions();
  // Each --drive gives a pair whose second part is the host path. Repeated --backup values are
  // kept in their given order, and "/autocheck" and the unknown "--other=1" are ignored here.
  EXPECT_EQ(options.target, "/mnt/win");
  ASSERT_EQ(options.drives.size(), 2u);
  EXPECT_EQ(options.drives[0].second, "/mnt/data");
  EXPECT_EQ(options.user, "Bob");
  EXPECT_EQ(options.data, std::filesystem::path("/tmp/kv"));
  EXPECT_EQ(options.backups, (std::vector<std::string>{"FunBar.zip", "old"}));
  EXPECT_FALSE(options.help);
}

TEST(HostOptionsTest, UnusableOptionsNameThemselves) {
  // Each error message has to contain characters 2 to 5 of its argument. "--drive=nonsense" gives
  // "driv" and "--target=" gives "targ", so the message names the option at fault.
  for (const char* arg : {"--drive=nonsense", "--drive=1:/x", "--target=", "--data=", "--backup="}) {
    try {
      CommandLine({arg}).hostOptions();
      ADD_FAILURE() << arg << " was accepted";
    } catch (const CommandLineError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string(arg).substr(2, 4)), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace kv::core
