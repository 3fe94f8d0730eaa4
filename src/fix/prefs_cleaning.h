// Cleaning a Mozilla preference file ("prefs.js") of the typed-address
// history, and switching its mail start page off.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fix/step_outcome.h"
#include "platform/drive_map.h"

namespace kv::fix {

// Whether the lines hold a typed address, or lack the line that turns the
// mail start page off.
bool PrefsNeedCleaning(const std::vector<std::string>& lines);

// The lines without typed addresses, with the mail start-page line added
// when it was missing.
std::vector<std::string> CleanedPrefs(const std::vector<std::string>& lines);

// Rewrites the file (a Windows path) when it needs cleaning; fails when it
// is missing, needs no cleaning or cannot be rewritten. The new content goes
// through a temporary file, so a failure leaves the old one.
StepOutcome CleanPrefsFile(const platform::DriveMap& drives, std::string_view path);

}  // namespace kv::fix
