#include "core/startup_sequence.h"

#include <stdexcept>

#include "config/fixed_ini_files.h"
#include "config/settings_startup.h"
#include "core/file_types.h"
#include "core/download_folders.h"
#include "core/file_set_state.h"
#include "core/rule_updates.h"
#include "core/single_product_scan.h"
#include "core/system_start.h"
#include "platform/host_folders.h"
#include "platform/private_registry.h"
#include "rules/plain_lines.h"
#include "update/proxy_settings.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

constexpr const char* kIncludesFolder = "Includes";
constexpr const char* kIgnoreIncludeFileError = "Main\\IgnoreIncludeFileError";

// The account's first run: it has no product key yet.
bool isFirstRun(const platform::Registry& registry) {
  return !registry.keyExists(platform::RegRoot::CurrentUser, platform::kProductKey);
}

void loadRuleFiles(Session& s, std::vector<std::string>& log) {
  rules::RuleFilesSources sources;
  sources.programFolder = s.programFolder;
  sources.dataFolder = s.folders.data;
  sources.updatedInDataFolder = rulesUpdatedInDataFolder(s);
  try {
    sources.saved = readFileSetState(config::loadIniFile(s.folders.data / config::kUserSettingsFile));
  } catch (const config::IniReadError& e) {
    log.emplace_back(e.what());
  }
  s.ruleFiles.reload(sources);
}

// Plain lines; those beginning with "//" are comments. A missing or
// unreadable list is an empty one.
std::vector<std::string> readDialerList(const fs::path& dataFolder) {
  std::vector<std::string> lines;
  try {
    if (!rules::ReadPlainLines(dataFolder / kIncludesFolder / kDialerList, lines)) return {};
  } catch (const std::runtime_error&) {
    return {};
  }
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("//"); });
  return lines;
}

// "Updated" counts only in the user's own key and is cleared there; then
// the start values are read and the program folder recorded as "Path".
void updateProductKey(Session& s) {
  config::TVELConfigManager& config = *s.config;
  if (config.ReadBoolIn(config::ConfigScope::User, "", "Updated", s.updated) && s.updated)
    config.WriteBool("", "Updated", config::ConfigScope::User, false);
  s.productKeyValues = config::readProductKeySettings(config);
  s.resultsDir = config.ReadStringDefault("", "ResultsDir", "");
  config.WriteString("", "Path", config::ConfigScope::User, (s.programFolder / "").string());
}

// The installation defaults may point the recovery list at another folder;
// a folder that cannot be made keeps it on the data folder's.
void chooseBackupFolder(Session& s, std::vector<std::string>& log) {
  s.backupFolder = s.folders.data / kRecoveryFolder;
  try {
    const std::string wanted = config::readInstallationDefaults(s.programFolder).backupDir;
    if (wanted.empty()) return;
    const fs::path folder = fs::absolute(s.programFolder / wanted);
    if (createPrivateFolder(folder))
      s.backupFolder = folder;
    else
      log.push_back("Could not force " + folder.string());
  } catch (const config::IniReadError& e) {
    log.emplace_back(e.what());
  }
}

void registerHostFileTypes(const Session& s, std::vector<std::string>& log) {
  try {
    registerFileTypes(platform::xdgDataHome(), s.executable, s.programFolder);
  } catch (const std::exception& e) {
    log.push_back(std::string("file types not registered: ") + e.what());
  }
}

// The administrator's settings, and the remote configuration they may name:
// true when the settings are to be read with it.
bool fetchAdministratorsConfiguration(Session& s, std::vector<std::string>& log) {
  s.administrator = readAdministratorSettings(s.programFolder);
  const std::string& location = s.administrator.remoteConfiguration;
  if (location.empty()) return false;
  update::FetchOptions options;
  try {
    options.proxy = update::loadProxySettings(s.folders.data);
  } catch (const std::exception& e) {
    log.push_back(std::string("proxy not used: ") + e.what());
  }
  if (auto failure = fetchRemoteConfiguration(location, s.folders.data, options)) log.push_back(std::move(*failure));
  return true;
}

}  // namespace

std::vector<std::string> runStartupSequence(Session& s, const CommandLine& commandLine) {
  config::readReportBoxes(*s.config, s.reportBoxes);
  std::vector<std::string> log;
  const bool remote = fetchAdministratorsConfiguration(s, log);
  for (std::string& line :
       config::loadSettingsAtStart(s.settings, config::settingsFiles(s.programFolder, s.folders.data, remote)))
    log.push_back(std::move(line));
  s.mode = buildRunMode(s.settings, commandLine);
  registerHostFileTypes(s, log);
  // A node the tree keeps for old configuration files but never offers.
  s.settings.RemoveSetting(kIgnoreIncludeFileError);
  applyProcessorSettings(s.settings, s.affinity);
  chooseBackupFolder(s, log);
  loadRuleFiles(s, log);
  if (s.mode.SingleProductScan)
    s.excludedProducts = singleProductExclusions(s.ruleFiles.products.allProductNames, s.programFolder);

  s.firstRun = isFirstRun(*s.productKey);
  if (s.firstRun) applyFirstRunRule(s.mode, s.settings);

  createPrivateFolder(s.folders.data / kExcludesFolder);
  s.exclusions.LoadAll(s.folders.data / kExcludesFolder, *s.productKey);
  s.dialers = readDialerList(s.folders.data);
  updateProductKey(s);
  s.downloadFolders = readDownloadFolders(*s.config);
  mapRunEntriesToSettings(s.settings, autostartFolder());
  return log;
}

}  // namespace kv::core
