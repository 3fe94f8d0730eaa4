/*
 * Builds the run mode from one table. Each row ties a TRunMode member to an optional settings
 * path, up to two switch names, the switch prefix it accepts and whether the first-run rule clears
 * it. buildRunMode, applyFirstRunRule and asksToScanOrFix all walk this table. A member with
 * neither setting nor switch row would stay false.
 */
#include "core/run_mode.h"

#include <array>

namespace kv::core {
namespace {

struct RunModeRow {
  // The member pointer lets each loop write its member as mode.*row.member.
  bool TRunMode::*member;
  const char* setting;  // nullptr: the member has no setting
  // Rows with one name leave the second slot null, and the loops skip it.
  std::array<const char*, 2> switches;
  SwitchPrefix prefix = SwitchPrefix::Slash;
  // Every row marked here has a setting, which applyFirstRunRule writes without checking for null.
  bool firstRunClears = false;
};

// "taskbarhide" is also read where the process starts, which accepts "-".
constexpr std::array kRunModeTable{
    RunModeRow{&TRunMode::BlindUser, "Look\\BlindUser", {"blinduser"}},
    RunModeRow{&TRunMode::TaskbarHide, nullptr, {"taskbarhide"}, SwitchPrefix::SlashOrDash},
    RunModeRow{&TRunMode::Minimized, nullptr, {"minimized"}},
    RunModeRow{&TRunMode::AutoCheck, "Automation\\ProgramStart\\AutoCheck", {"autocheck", "autoscan"},
               SwitchPrefix::Slash, true},
    RunModeRow{&TRunMode::AutoFix, "Automation\\ProgramStart\\AutoFix", {"autofix"}, SwitchPrefix::Slash, true},
    RunModeRow{&TRunMode::AutoUpdate, "Automation\\WebUpdate\\AutoCheck", {"autoupdate"}},
    RunModeRow{&TRunMode::AutoClose, nullptr, {"autoclose"}},
    RunModeRow{&TRunMode::WaitStart, "Automation\\ProgramStart\\WaitStart", {"waitstart"}, SwitchPrefix::Slash,
               true},
    RunModeRow{&TRunMode::WaitPrograms, "Automation\\ProgramStart\\WaitPrograms", {"waitprograms"},
               SwitchPrefix::Slash, true},
    RunModeRow{&TRunMode::WaitMore, "Automation\\ProgramStart\\WaitMore", {"waitmore"}, SwitchPrefix::Slash, true},
    RunModeRow{&TRunMode::OnlySpyware, nullptr, {"onlyspyware"}},
    RunModeRow{&TRunMode::EasyMode, "Main\\EasyMode", {"easymode"}},
    RunModeRow{&TRunMode::AutoImmunize, "Automation\\ProgramStart\\AutoImmunize", {"autoimmunize"},
               SwitchPrefix::Slash, true},
    RunModeRow{&TRunMode::DeImmunize, nullptr, {"deimmunize"}},
    RunModeRow{&TRunMode::CreateEnglish, nullptr, {"createenglish"}},
    RunModeRow{&TRunMode::FixAll, nullptr, {"fixall"}},
    RunModeRow{&TRunMode::CreateResultsXml, nullptr, {"createresultsxml"}},
    RunModeRow{&TRunMode::SingleProductScan, nullptr, {"singleproductscan"}},
    RunModeRow{&TRunMode::Verbose, nullptr, {"verbose"}},
};

// This is kept out of the table because it clears a member instead of setting it.
constexpr const char* kAdvancedModeSwitch = "advancedmode";

}  // namespace

TRunMode buildRunMode(const config::SettingsTree& settings, const CommandLine& commandLine) {
  TRunMode mode;
  for (const RunModeRow& row : kRunModeTable)
    if (row.setting) mode.*row.member = settings.ReadSetting(row.setting, false);
  for (const RunModeRow& row : kRunModeTable)
    for (const char* name : row.switches)
      if (name && commandLine.hasSwitch(name, row.prefix)) mode.*row.member = true;
  // This runs last: EasyMode set in the settings, plus both /easymode and /advancedmode, still
  // ends false.
  if (commandLine.hasSwitch(kAdvancedModeSwitch)) mode.EasyMode = false;
  return mode;
}

void applyFirstRunRule(TRunMode& mode, config::SettingsTree& settings) {
  for (const RunModeRow& row : kRunModeTable) {
    if (!row.firstRunClears) continue;
    // The false is written back to the settings, so the marks stay cleared in later runs too.
    settings.WriteSetting(row.setting, false);
    mode.*row.member = false;
  }
}

bool asksToScanOrFix(const CommandLine& commandLine) {
  for (const RunModeRow& row : kRunModeTable) {
    // Only the command line counts here; settings that ask for a scan are not looked at.
    if (row.member != &TRunMode::AutoCheck && row.member != &TRunMode::AutoFix) continue;
    for (const char* name : row.switches)
      if (name && commandLine.hasSwitch(name, row.prefix)) return true;
  }
  return false;
}

}  // namespace kv::core
