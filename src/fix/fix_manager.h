// The fix manager: removes the result items the user checked, each after a
// backup of what it changes, according to its fix type, and runs the whole
// fix over a results list. Registry changes stay in memory until the run
// commits every changed hive.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browsers/browser_types.h"
#include "browsers/ie_pages.h"
#include "fix/fix_run.h"
#include "fix/recover_manager.h"
#include "fix/removal_target.h"
#include "fix/step_outcome.h"
#include "platform/hive_file.h"
#include "scan/results_tree.h"
#include "scan/scan_results_list.h"
#include "scan/scan_statistics.h"

namespace kv::fix {

class TFixManager {
 public:
  explicit TFixManager(RemovalTarget removal);

  // Each also hands the folder to the recover manager. The data folder sets
  // the backups folder (data folder + "Backups").
  void SetDataFolder(const std::filesystem::path& folder);
  void SetProgramFolder(const std::filesystem::path& folder);
  void SetRecoveryFolder(const std::filesystem::path& folder);
  // From the exclusion lists: the file-dialog history keeps subkeys of these
  // names, the Run-dialog history values whose data holds one of the links.
  void SetKeepLists(std::vector<std::string> extensions, std::vector<std::string> links);
  void SetCreateHostsBackups(bool on) { createHostsBackups_ = on; }
  // Where a threat service's key export goes before it is neutralised.
  void SetServiceBackups(const std::filesystem::path& folder) { serviceBackups_ = folder; }

  TRecoverManager& RecoverManager() { return FRecoverManager; }
  // Backs a browser page value up before it is reset, as any registry
  // change; the reason when that failed or its hive refuses writing.
  std::string BackupBrowserPage(const browsers::TBrowserProfile& profile, const browsers::IePageValue& page);

  // False exactly when the item ends as srsError (also for a missing item
  // and main types that are never fixed).
  bool FixItem(scan::TMyScanResult* item, bool makeBackup, bool shred);
  bool FixThreatItem(scan::TMyScanResult& item, bool makeBackup);
  bool FixTrackItem(scan::TMyScanResult& item, bool makeBackup, bool shred);

  // The whole fix over the checked items of `results`; see FixRunReport.
  // `statistics` may be null.
  FixRunReport RunFix(scan::TMyScanResultsList& results, scan::ResultsTree& tree, const FixRunSettings& settings,
                      const FixQuestion& ask, const scan::ScanStatistics* statistics,
                      const FixProgress& progress = {});

  // Why items failed since the last call, and the files the target's
  // restart list now deletes; both are emptied.
  std::vector<std::string> TakeProblems();
  std::vector<std::string> TakeScheduled();

  // The hive a registry item changed in this run, null for others.
  std::shared_ptr<platform::HiveFile> HiveOf(const scan::TMyScanResult& item) const;

 private:
  // How an item of one fix type is fixed: the check whether there is anything
  // to fix (null: there is), the backup taken before the change, and the
  // change (null: items of this main type and fix type are never fixed).
  struct Step {
    Readiness (TFixManager::*check)(scan::TMyScanResult&) = nullptr;
    std::optional<TBackupKind> backup;
    StepOutcome (TFixManager::*change)(scan::TMyScanResult&) = nullptr;
  };
  struct StepRow {
    scan::TTarvexFixType type;
    Step threat;
    Step track;
  };
  // The row of the item's fix type (ftUnknown's for a value out of range).
  static const StepRow& stepsOf(scan::TTarvexFixType type);
  bool runStep(scan::TMyScanResult& item, const Step& step, bool makeBackup);

  // Each sets the item's status; false for srsError.
  bool finish(scan::TMyScanResult& item, const StepOutcome& outcome);
  bool fail(scan::TMyScanResult& item, const std::string& why);
  // Runs the backup the fix wants; false (and the item failed) when there
  // was something to keep and it could not be kept, or when the hive of a
  // registry item refuses writing, so the change could not be made either.
  bool backup(scan::TMyScanResult& item, TBackupKind kind, bool wanted);
  // Deletes the archive this run wrote for the item: its change did not
  // happen, and the archive would only restore what is still there.
  void discardBackup(const scan::TMyScanResult& item);
  void noteHive(const scan::TMyScanResult& item, platform::RegRoot root, const std::string& key, platform::RegView view);
  StepOutcome deleteFile(const std::string& path);
  // Backs a browser store file up once per run, before its first change;
  // the reason when that failed.
  std::string backupBrowserStore(const browsers::TBrowserProfile& profile, const std::string& path);
  std::string solveEnv(const std::string& text) const;

  // The checks of the step table.
  Readiness passOver(scan::TMyScanResult& item);
  Readiness trackFileThere(scan::TMyScanResult& item);
  Readiness trackFolderThere(scan::TMyScanResult& item);
  Readiness trackPrefsFileThere(scan::TMyScanResult& item);

  // Threat fixes, one per fix type.
  StepOutcome threatRegistryValue(scan::TMyScanResult& item);
  StepOutcome threatRegistryKey(scan::TMyScanResult& item);
  StepOutcome threatRegistryChange(scan::TMyScanResult& item);
  StepOutcome threatRegistryRule(scan::TMyScanResult& item);
  StepOutcome threatFile(scan::TMyScanResult& item);
  StepOutcome threatDirectory(scan::TMyScanResult& item);
  StepOutcome threatReplaceFile(scan::TMyScanResult& item);
  StepOutcome threatMoveFile(scan::TMyScanResult& item);
  StepOutcome threatHostRedirect(scan::TMyScanResult& item);
  StepOutcome threatWinsock(scan::TMyScanResult& item);
  StepOutcome threatIniRule(scan::TMyScanResult& item);
  // Usage-track fixes.
  StepOutcome trackStatus(scan::TMyScanResult& item);
  StepOutcome trackRegistryValue(scan::TMyScanResult& item);
  StepOutcome trackRegistryKey(scan::TMyScanResult& item);
  StepOutcome trackRegistryChange(scan::TMyScanResult& item);
  StepOutcome trackFile(scan::TMyScanResult& item);
  StepOutcome trackDirectory(scan::TMyScanResult& item);
  StepOutcome trackPrefsFile(scan::TMyScanResult& item);
  StepOutcome trackBackupFile(scan::TMyScanResult& item);

  RemovalTarget removal_;
  std::filesystem::path FBackupsFolder;
  TRecoverManager FRecoverManager;
  std::filesystem::path FDataFolder;
  std::filesystem::path FProgramFolder;
  std::filesystem::path FRecoveryFolder;
  std::filesystem::path serviceBackups_;
  std::vector<std::string> FKeepExtensions;
  std::vector<std::string> FKeepLinks;
  bool createHostsBackups_ = true;
  // Whether the track being fixed has its files shredded.
  bool shredTracks_ = false;
  std::vector<std::string> problems_;
  std::vector<std::string> scheduled_;
  std::vector<std::pair<const scan::TMyScanResult*, std::shared_ptr<platform::HiveFile>>> changedHives_;
  std::vector<std::pair<const scan::TMyScanResult*, std::filesystem::path>> archives_;
  // Hosts files saved by this run, folded: only the first save keeps a copy.
  std::set<std::string> hostsSaved_;
  // Browser store files backed up by this run, folded.
  std::set<std::string> browserStoresSaved_;
};

}  // namespace kv::fix
