// What one run of the program holds between start-up and closing: its
// folders, its product key, settings and run mode, and what came from the
// rule and exclusion files.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/config_manager.h"
#include "config/product_key_values.h"
#include "config/report_config.h"
#include "config/settings_tree.h"
#include "core/data_folder.h"
#include "core/processor_affinity.h"
#include "core/run_mode.h"
#include "platform/registry.h"
#include "platform/windows_target.h"
#include "rules/exclusion_files.h"
#include "rules/rule_files_reload.h"

namespace kv::core {

// Folders of the data folder.
inline constexpr const char* kExcludesFolder = "Excludes";
inline constexpr const char* kLogsFolder = "Logs";
inline constexpr const char* kBackupsFolder = "Backups";
inline constexpr const char* kRecoveryFolder = "Recovery";

struct Session {
  std::filesystem::path executable;
  std::filesystem::path programFolder;
  DataFolders folders;
  std::unique_ptr<platform::WindowsTarget> target;  // the installation worked on
  std::unique_ptr<platform::Registry> productKey;   // the private product-key hive
  std::unique_ptr<config::TVELConfigManager> config;
  ProcessorAffinity affinity;  // as given at start

  config::SettingsTree settings;
  TRunMode mode;
  bool firstRun = false;
  bool updated = false;  // the updater replaced rule files since the last run

  rules::RuleFiles ruleFiles;
  std::vector<std::string> excludedProducts;  // by a single-product scan
  rules::ExclusionLists exclusions;
  std::vector<std::string> dialers;
  config::ProductKeySettings productKeyValues;
  std::vector<std::string> downloadFolders;
  std::string resultsDir;
  config::ReportBoxes reportBoxes = config::defaultReportBoxes();
  // Where backups go: the data folder's "Backups", unless the installation
  // defaults name another folder.
  std::filesystem::path backupFolder;

  // Put into the download-folder list at closing when it is empty: the
  // target user's temporary folder.
  std::string defaultDownloadFolder;
};

}  // namespace kv::core
