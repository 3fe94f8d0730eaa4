// What the program saves when it closes.
#include "core/session_operations.h"

#include <array>
#include <exception>

#include "config/ini_file.h"
#include "config/program_identity.h"
#include "config/settings_startup.h"
#include "core/download_folders.h"
#include "core/file_set_state.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

// Read with a default of true, so a missing setting still saves at close.
constexpr const char* kAutoSaveSetting = "Main\\AutoSave";
// These folders are created before the exclusions are saved, although only the excludes folder is
// written in that step.
constexpr std::array kClosingFolders{kExcludesFolder, kLogsFolder, kRecoveryFolder, kBackupsFolder};

void saveConfiguration(Session& s) {
  const fs::path file = s.folders.data / config::kUserSettingsFile;
  // The settings and the file-set state go into one IniFile loaded from the existing file, which
  // is written once at the end.
  config::IniFile ini = config::loadIniFile(file);
  s.settings.Save(ini);
  writeFileSetState(ini, s.ruleFiles.fileSets.saveState());
  config::saveIniFile(file, ini);
}

void saveDownloadFolders(Session& s) {
  // The list is synced with the configuration before an empty list is refilled with the default
  // folder, so in this step the default reaches only the session's list.
  syncDownloadFolders(*s.config, s.downloadFolders);
  if (s.downloadFolders.empty() && !s.defaultDownloadFolder.empty())
    s.downloadFolders.push_back(s.defaultDownloadFolder);
}

void saveExclusions(Session& s) {
  // Each folder gets owner-only access when it is created; a folder that already exists is left as
  // it is.
  for (const char* name : kClosingFolders) createPrivateFolder(s.folders.data / name);
  s.exclusions.SaveAll(s.folders.data / kExcludesFolder, *s.productKey);
}

void saveProductKeyValues(Session& s) {
  config::TVELConfigManager& config = *s.config;
  config.WriteInteger("", "ShortcutbarWidth", config::ConfigScope::User, s.productKeyValues.shortcutbarWidth);
  config.WriteString("", "ResultsDir", config::ConfigScope::User, s.resultsDir);
  // The version stored is the running program's own version.
  config.WriteString("", "Version", config::ConfigScope::User, config::kProgramVersion);
  config::writeReportBoxes(config, s.reportBoxes);
}

struct ClosingStep {
  const char* what;
  void (*run)(Session&);
};
// The steps run in this order. Each runs on its own, so an exception ends only the step that threw
// it.
constexpr std::array kClosingSteps{
    ClosingStep{"saving the settings", saveConfiguration},
    ClosingStep{"saving the download folders", saveDownloadFolders},
    ClosingStep{"saving the exclusion files", saveExclusions},
    ClosingStep{"saving the product key's values", saveProductKeyValues},
};

}  // namespace

std::vector<std::string> saveAtClose(Session& session) {
  std::vector<std::string> failures;
  // With AutoSave off nothing is written and no failures are returned.
  if (!session.settings.ReadSetting(kAutoSaveSetting, true)) return failures;
  for (const ClosingStep& step : kClosingSteps) {
    try {
      step.run(session);
    } catch (const std::exception& e) {
      failures.push_back(std::string(step.what) + ": " + e.what());
    }
  }
  return failures;
}

}  // namespace kv::core
