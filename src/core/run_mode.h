// TRunMode: what this run does without being asked, decided once at start
// from the settings tree and then from the command-line switches.
#pragma once

#include "config/settings_tree.h"
#include "core/command_line.h"

namespace kv::core {

struct TRunMode {
  bool BlindUser = false;
  bool TaskbarHide = false;
  bool Minimized = false;
  bool AutoCheck = false;
  bool AutoFix = false;
  bool AutoUpdate = false;
  bool AutoClose = false;
  bool WaitStart = false;
  bool WaitPrograms = false;
  bool WaitMore = false;
  bool OnlySpyware = false;
  bool EasyMode = false;
  bool AutoImmunize = false;
  bool DeImmunize = false;
  bool CreateEnglish = false;
  bool FixAll = false;
  bool CreateResultsXml = false;
  bool SingleProductScan = false;
  bool Verbose = false;
};

// Settings first, then switches; a switch only sets its member, except
// "/advancedmode", which clears EasyMode.
TRunMode buildRunMode(const config::SettingsTree& settings, const CommandLine& commandLine);

// The first run of an account (no product key yet) neither scans, fixes,
// waits nor immunizes, whatever the settings and switches said: both the
// settings and the run mode lose those marks.
void applyFirstRunRule(TRunMode& mode, config::SettingsTree& settings);

// Whether the command line asks for a scan or a fix ("/autocheck",
// "/autoscan", "/autofix"), which the first run does not do.
bool asksToScanOrFix(const CommandLine& commandLine);

}  // namespace kv::core
