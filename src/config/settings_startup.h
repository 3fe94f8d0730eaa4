// Loading the settings tree at start and restoring its defaults. A settings
// file that cannot be read never clears the tree: the check marks of backups
// and confirmations would go with it. The defaults are used instead, and the
// caller logs why.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/settings_tree.h"

namespace kv::config {

struct SettingsFiles {
  std::filesystem::path user;      // data folder's "Configuration.ini"
  std::filesystem::path defaults;  // program folder's "Default configuration.ini"
  std::filesystem::path remote;    // "Remote Configuration.ini"; empty when not asked for
};

inline constexpr const char* kUserSettingsFile = "Configuration.ini";
inline constexpr const char* kDefaultSettingsFile = "Default configuration.ini";
inline constexpr const char* kRemoteSettingsFile = "Remote Configuration.ini";

SettingsFiles settingsFiles(const std::filesystem::path& programFolder, const std::filesystem::path& dataFolder,
                            bool remote);

// The user file when it exists, else the default file; then the remote file.
// Returns the lines to log, one per file that could not be read.
std::vector<std::string> loadSettingsAtStart(SettingsTree& tree, const SettingsFiles& files);

// "&Defaults": the default file over the tree; nodes it does not name keep
// their state. Throws IniReadError.
void restoreDefaultSettings(SettingsTree& tree, const SettingsFiles& files);

}  // namespace kv::config
