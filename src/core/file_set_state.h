// The file sets' saved check marks and last scan durations, kept in
// "Configuration.ini" (sections "Filesets" and "Durations", keyed by caption).
#pragma once

#include "config/ini_file.h"
#include "rules/file_set_list.h"

namespace kv::core {

inline constexpr const char* kFileSetsSection = "Filesets";
inline constexpr const char* kDurationsSection = "Durations";

// A mark is "1" or "0"; a duration that is no number is left out.
rules::FileSetState readFileSetState(const config::IniFile& ini);
// Durations are written so that they read back to the same number.
void writeFileSetState(config::IniFile& ini, const rules::FileSetState& state);

}  // namespace kv::core
