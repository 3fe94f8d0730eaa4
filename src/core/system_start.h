// The entry by which the program starts itself when the user logs in. On
// this host it is an XDG autostart entry: "TarvexKnV.desktop" stands for the
// "Run" value (every start), "TarvexKnV-RunOnce.desktop" for "RunOnce" (next
// start only: the entry removes itself before the program runs, as Windows
// removes a RunOnce value). Each write leaves a block in the run-entry
// history.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "config/settings_tree.h"

namespace kv::core {

inline constexpr const char* kRunEntryName = "TarvexKnV";
inline constexpr const char* kRunEntryHistoryFile = "Run Entry History.txt";

// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
std::filesystem::path autostartFolder();

// The quoted executable followed by the switches whose boxes under
// "Automation\SystemStart" are checked, in their fixed order.
std::string runEntryCommand(const config::SettingsTree& settings, const std::filesystem::path& executable);

struct RunEntryPlaces {
  std::filesystem::path autostart;  // folder of the autostart entries
  std::filesystem::path history;    // the run-entry history file
};

// Visits "Run" then "RunOnce": writes the entry when its radio node is
// checked, removes it otherwise. Each write appends a history block stamped
// with `now`; errors while logging are ignored. Throws
// std::filesystem::filesystem_error when an entry cannot be written.
void writeRunEntries(const config::SettingsTree& settings, const std::filesystem::path& executable,
                     const RunEntryPlaces& places, std::time_t now);

// The settings page shows what is really registered: an existing entry
// checks its radio node and the boxes of the switches its command holds.
void mapRunEntriesToSettings(config::SettingsTree& settings, const std::filesystem::path& autostart);

}  // namespace kv::core
