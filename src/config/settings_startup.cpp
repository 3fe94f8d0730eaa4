/*
 * Builds the three settings paths from the program and data folders and fills the tree from them
 * at start. The user file is loaded if present, and the default file only when that did not
 * succeed. The remote file is then laid over the result. Each load goes through tryLoad, which
 * turns IniReadError into a log line, so a failed file leaves the tree as the constructor or an
 * earlier load left it.
 */
#include "config/settings_startup.h"

#include <system_error>

namespace kv::config {
namespace fs = std::filesystem;

namespace {

bool present(const fs::path& file) {
  std::error_code ec;
  // An empty path counts as absent. If the status query fails, exists() reports false rather than
  // throwing.
  return !file.empty() && fs::exists(fs::symlink_status(file, ec));
}

// Loads one file into the tree; the tree is changed only once the whole
// file has been read.
bool tryLoad(SettingsTree& tree, const fs::path& file, std::vector<std::string>& log) {
  try {
    // Load runs only after loadIniFile has returned, so a read error never leaves the tree
    // half-filled.
    tree.Load(loadIniFile(file));
    return true;
  } catch (const IniReadError& e) {
    log.push_back(std::string("Settings: ") + e.what());
    return false;
  }
}

}  // namespace

SettingsFiles settingsFiles(const fs::path& programFolder, const fs::path& dataFolder, bool remote) {
  // The remote path stays empty when remote is false, and present() then treats the file as
  // absent.
  return {dataFolder / kUserSettingsFile, programFolder / kDefaultSettingsFile,
          remote ? dataFolder / kRemoteSettingsFile : fs::path()};
}

std::vector<std::string> loadSettingsAtStart(SettingsTree& tree, const SettingsFiles& files) {
  std::vector<std::string> log;
  bool loaded = false;
  if (present(files.user)) {
    loaded = tryLoad(tree, files.user, log);
    if (!loaded) log.push_back("Settings: using the default configuration instead of " + files.user.string());
  }
  // The built-in defaults stay in force when the default file is missing as well. The log line is
  // written only when that file exists but cannot be read.
  if (!loaded && present(files.defaults) && !tryLoad(tree, files.defaults, log)) {
    log.push_back("Settings: using the built-in defaults");
  }
  // The remote file is applied last, so the nodes it names override the user or default values; a
  // failure only adds a log line.
  if (present(files.remote)) tryLoad(tree, files.remote, log);
  return log;
}

void restoreDefaultSettings(SettingsTree& tree, const SettingsFiles& files) { tree.LoadSettings(files.defaults); }

}  // namespace kv::config
