// What one run of the program holds between start-up and closing: its
// folders, its product key, settings and run mode, and what came from the
// rule and exclusion files. The core's steps work on these fields; the
// window and the command line go through core/session_operations.h.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config_manager.h"
#include "config/product_key_values.h"
#include "config/report_config.h"
#include "config/settings_tree.h"
#include "core/administrator_settings.h"
#include "core/asking.h"
#include "core/data_folder.h"
#include "core/message_channel.h"
#include "core/processor_affinity.h"
#include "core/run_mode.h"
#include "core/target_lock.h"
#include "fix/fix_manager.h"
#include "platform/registry.h"
#include "platform/windows_target.h"
#include "rules/exclusion_files.h"
#include "rules/component_tools.h"
#include "rules/placeholder_tables.h"
#include "rules/plugin_registry.h"
#include "rules/rule_files_reload.h"
#include "scan/main_thread_calls.h"
#include "scan/results_tree.h"
#include "scan/scan_statistics.h"
#include "scan/scan_thread.h"

namespace kv::core {

// Folders of the data folder.
inline constexpr const char* kExcludesFolder = "Excludes";
inline constexpr const char* kLogsFolder = "Logs";
inline constexpr const char* kBackupsFolder = "Backups";
inline constexpr const char* kRecoveryFolder = "Recovery";

struct Session {
  // Held for the whole run and given up last, after every hive is written.
  std::optional<TargetLock> targetLock;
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
  AdministratorSettings administrator;  // read once at start

  rules::RuleFiles ruleFiles;
  std::vector<std::string> excludedProducts;  // by a single-product scan
  rules::ExclusionLists exclusions;
  std::vector<std::string> dialers;
  config::ProductKeySettings productKeyValues;
  std::vector<std::string> downloadFolders;
  std::string resultsDir;
  config::ReportBoxes reportBoxes = config::defaultReportBoxes();
  // Where the recovery list reads its archives: the data folder's
  // "Recovery", unless the installation defaults name another folder. The
  // fix always writes into the data folder's "Recovery".
  std::filesystem::path backupFolder;

  // Scanning: the rule-kind plug-ins, the thread of the last scan, the
  // results as the window shows them, and where the scan's own calls wait
  // to be run on this thread.
  scan::MainThreadCalls calls;
  rules::PlugInKindRegistry plugins;
  // Products found, per product, in the data folder's "Statistics.ini".
  std::unique_ptr<scan::ScanStatistics> statistics;
  scan::ResultsTree resultsTree;
  bool allHives = false;  // the registry of the other installations is scanned too
  bool scanEnded = false;  // the end-of-scan handling of the last scan ran
  std::vector<std::filesystem::path> reportFiles;
  // What a run without a window would have shown in message boxes.
  std::vector<std::string> warnings;
  // Every question and message goes through it; a run without a window
  // answers automatically and notes messages in `warnings`.
  std::unique_ptr<Asker> asker = std::make_unique<AutomaticAsker>(warnings);
  // Where other programs of the product send "reload" messages; absent when
  // it could not be opened.
  std::optional<MessageChannel> channel;
  // The tools component and the location placeholders of the target, which
  // it expands first when it is there.
  std::unique_ptr<rules::TTVXToolsLibrary> tools;
  rules::PlaceholderTables placeholders;
  std::string expandSingle(std::string_view text) const;
  std::vector<std::string> expandMulti(std::string_view text) const;

  // Fixing: created once the target and the settings are there; the report
  // of the last fix run; a rescan the fix asked for, started once the
  // end-of-scan handling has returned.
  std::unique_ptr<fix::TFixManager> fixManager;
  std::optional<fix::FixRunReport> lastFix;
  bool rescanAfterFix = false;

  // Last, so that it is stopped before anything its events use goes.
  std::unique_ptr<scan::TScanThread> scanThread;
  // Put into the download-folder list at closing when it is empty: the
  // target user's temporary folder.
  std::string defaultDownloadFolder;
};

}  // namespace kv::core
