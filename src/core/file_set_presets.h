// Quick selections of the file-set list: which sets a preset checks, and the
// user's own combination kept in "Configuration.ini" (section "UserPreset",
// keyed by caption).
#pragma once

#include <vector>

#include "config/ini_file.h"
#include "rules/file_set_list.h"

namespace kv::core {

inline constexpr const char* kUserPresetSection = "UserPreset";

enum class FileSetPreset {
  All,          // every set
  Minimal,      // spyware group, "Tarvexs.tvi" and the "...C.TVI" files
  MostActive,   // spyware group and the "...C.TVI" files
  SpywareOnly,  // spyware group and every ".tvi" file
  TracksOnly,   // usage-track group and every ".uti" file
};

// The mark each set gets, in list order.
std::vector<bool> presetMarks(const std::vector<rules::FileSet>& sets, FileSetPreset preset);
// As stored in the user's combination; a set it does not name is unchecked.
std::vector<bool> userPresetMarks(const std::vector<rules::FileSet>& sets, const config::IniFile& ini);
// Every set's current mark as "1" or "0".
void storeUserPreset(const std::vector<rules::FileSet>& sets, config::IniFile& ini);

// Changes each set whose mark differs, in list order, through the list's
// check rules: the spyware group stays checked, a checked ".uti" file checks
// its group, and a foreign file is checked only when `confirm` agrees.
void applyMarks(rules::FileSetList& list, const std::vector<bool>& marks,
                const rules::FileSetList::ConfirmForeign& confirm);

}  // namespace kv::core
