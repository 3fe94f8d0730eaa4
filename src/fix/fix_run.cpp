/*
 * Runs a fix over the checked scan results without a window: the settings arrive as
 * FixRunSettings, the caller answers the confirmation question and may stop the run, and a
 * FixRunReport comes back. RunFix clears the manager's per-run lists, asks for confirmation, ends
 * processes of checked executables, and fixes each checked item. It then changes browser stores,
 * commits dirty registry hives, and turns items whose hive failed to save back into errors.
 * Counts, statistics and the fix log come only after the hive commit, so they follow what reached
 * the disk.
 */
#include "fix/fix_run.h"

#include <ctime>
#include <exception>
#include <map>

#include "config/messages.h"
#include "fix/fix_log.h"
#include "fix/browser_fix.h"
#include "fix/fix_manager.h"
#include "fix/process_termination.h"
#include "platform/text_codec.h"
#include "platform/win_path.h"
#include "scan/report_file_properties.h"

namespace kv::fix {
namespace {

// True for the file, replacement, change, backup and move fix types, whose running processes must
// end first; every other type, ftStatus included, leaves processes alone.
bool endsProcesses(scan::TTarvexFixType type) {
  return type == scan::ftFile || type == scan::ftReplaceFile || type == scan::ftChangeFile ||
         type == scan::ftBackupFile || type == scan::ftMoveFile;
}

// A path that does not parse as a Windows path is not an executable; the extension test ignores
// case, so "TOOL.EXE" matches.
bool isExe(const std::string& path) {
  const auto win = platform::WinPath::parse(path);
  return win && platform::equalsNoCase(win->extension(), ".exe");
}

std::string described(const scan::TMyScanResult& item) { return item.FProduct + ": " + item.DisplayName(); }

}  // namespace

// Only the eight tree keys are read, each with its default; the folders, cookie exclusions and
// createHostsBackups keep their member defaults for the caller to fill, and the run-mode flags
// come from the caller.
FixRunSettings FixRunSettings::Read(const config::SettingsTree& settings, bool autoFix, bool taskbarHide) {
  FixRunSettings out;
  out.autoFix = autoFix;
  out.taskbarHide = taskbarHide;
  out.confirmation = settings.ReadSetting("Main\\Confirmation", true);
  out.dontAsk = settings.ReadSetting("Automation\\ProgramStart\\DontAsk", true);
  out.createBackups = settings.ReadSetting("Main\\CreateBackups", true);
  out.createTrackBackups = settings.ReadSetting("Main\\CreateTrackBackups", true);
  out.shredTracks = settings.ReadSetting("Expert\\ShredTracks", true);
  out.writeFixLog = settings.ReadSetting("Logfile\\WriteFixLog", true);
  out.includeLogDetails = settings.ReadSetting("Logfile\\IncludeLogDetails", true);
  out.overwriteLog = settings.ReadSetting("Logfile\\OverwriteLog", false);
  return out;
}

std::string fixFinalMessage(int fixed, int failed) {
  std::string text = config::MessageWithNumber("FixFinishStatusGood", fixed);
  if (failed > 0) text += config::MessageWithNumber("FixFinishStatusBad", failed);
  return text;
}

std::vector<std::string> ProcessesToEnd(const scan::TMyScanResultsList& results) {
  std::vector<std::string> paths;
  for (int i = 0; i < results.Count(); ++i) {
    const scan::TMyScanResult& item = results.Items(i);
    // FPath and FFilename are joined as they stand, so FPath must already end with its separator.
    const std::string path = item.FPath + item.FFilename;
    if (item.FChecked && endsProcesses(item.FFixType) && isExe(path)) paths.push_back(path);
  }
  return paths;
}

FixRunReport TFixManager::RunFix(scan::TMyScanResultsList& results, scan::ResultsTree& tree,
                                 const FixRunSettings& settings, const FixQuestion& ask,
                                 const scan::ScanStatistics* statistics, const FixProgress& progress) {
  FixRunReport report;
  // An empty serviceBackups keeps the folder already set; the lists cleared below hold only this
  // run's changes, saved copies, problems and scheduled deletions.
  createHostsBackups_ = settings.createHostsBackups;
  if (!settings.serviceBackups.empty()) serviceBackups_ = settings.serviceBackups;
  changedHives_.clear();
  archives_.clear();
  hostsSaved_.clear();
  browserStoresSaved_.clear();
  problems_.clear();
  scheduled_.clear();

  // The question is asked only with confirmation on, no automatic mode and a callback; without a
  // callback the run goes on as if Yes. A No returns a cancelled report with nothing changed.
  if (settings.confirmation && !settings.autoFix && !settings.dontAsk && !settings.taskbarHide && ask &&
      !ask("ResultsFixConfirmation")) {
    report.cancelled = true;
    return report;
  }

  // A failure of an earlier run is tried again; a status row's severity is
  // its icon and stays.
  for (int i = 0; i < results.Count(); ++i) {
    scan::TMyScanResult& item = results.Items(i);
    if (item.FStatus == scan::srsError && item.FFixType != scan::ftStatus) item.FStatus = scan::srsNone;
  }
  // Runs before any FChecked is read below, so the process ending, counting and fixing all use the
  // synchronized checks.
  tree.SyncCheckedToItems();
  // Only what the user chose to remove may lose its processes.
  for (const std::string& path : ProcessesToEnd(results)) TerminateFileProcesses(path);

  // The total is fixed up front so progress reads as done of total, e.g. 3 of 7; a stopped run
  // never reaches it.
  int total = 0;
  for (int i = 0; i < results.Count(); ++i) total += results.Items(i).FChecked ? 1 : 0;
  int done = 0;
  std::vector<scan::TMyScanResult*> attempted;
  for (int i = 0; i < results.Count(); ++i) {
    scan::TMyScanResult& item = results.Items(i);
    if (!item.FChecked) continue;
    // The stop is tested before each item, so an item already started always finishes; a stopped
    // run also skips the browser step.
    if (progress.stop.stop_requested()) {
      report.stopped = true;
      break;
    }
    // Threat items follow CreateBackups and usage-tracking items CreateTrackBackups; any other
    // main type is always backed up.
    const bool backup = item.FMainType == scan::mtTarvex          ? settings.createBackups
                        : item.FMainType == scan::mtUsageTracking ? settings.createTrackBackups
                                                                  : true;
    // An item whose FixItem throws never enters attempted, so it is counted neither fixed nor
    // failed; only its exception text reaches the report.
    try {
      FixItem(&item, backup, settings.shredTracks);
      attempted.push_back(&item);
    } catch (const std::exception& e) {
      report.problems.push_back("Unexpected error in fixing problems\r\n(" + std::string(e.what()) + ")");
    }
    // Progress also advances after a thrown item, so done can still reach total.
    if (progress.advanced) progress.advanced(++done, total);
  }

  // Browser stores are backed up when either backup setting is on; otherwise the callback returns
  // an empty string.
  const bool browserBackups = settings.createBackups || settings.createTrackBackups;
  BrowserFixSetup browserSetup{settings.cookieExclusions,
                               [this, browserBackups](const browsers::TBrowserProfile& profile, const std::string& path) {
                                 return browserBackups ? backupBrowserStore(profile, path) : std::string();
                               }};
  // Browser stores change together after the items; a stopped run leaves them.
  try {
    if (!report.stopped)
      for (std::string& fault : fixBrowserResults(removal_.target, results, browserSetup))
        problems_.push_back(std::move(fault));
  } catch (const std::exception& e) {
    report.problems.push_back("Unexpected error in fixing problems\r\n(" + std::string(e.what()) + ")");
  }

  // Registry changes count only once their hive is on disk.
  std::map<platform::HiveFile*, std::string> failedHives;
  // Every dirty hive is committed even after another fails; each failure is kept by hive with its
  // message for matching items below.
  for (const auto& hive : removal_.target.registry().hives()) {
    if (!hive->dirty()) continue;
    try {
      hive->commit();
    } catch (const std::exception& e) {
      failedHives.emplace(hive.get(), e.what());
    }
  }
  // An item whose hive failed loses its backup; a done item becomes an error, checked and
  // checkable again so a later run retries it, while an item already failed keeps its own status
  // and message.
  for (scan::TMyScanResult* item : attempted) {
    const auto hive = HiveOf(*item);
    if (!hive) continue;
    const auto failed = failedHives.find(hive.get());
    if (failed == failedHives.end()) continue;
    // Nothing of the item reached the disk.
    discardBackup(*item);
    if (item->FStatus != scan::srsDone) continue;
    item->FStatus = scan::srsError;
    item->FChecked = true;
    item->checkable = true;
    problems_.push_back(described(*item) + ": the change was not saved: " + failed->second);
  }

  // Counting follows the hive check, so a demoted item counts as failed; items neither done nor in
  // error count in neither total.
  for (scan::TMyScanResult* item : attempted) {
    if (item->FStatus == scan::srsError) {
      ++report.failed;
      continue;
    }
    if (item->FStatus != scan::srsDone) continue;
    ++report.fixed;
    if (statistics) {
      try {
        // A statistics failure becomes a problem line but the item stays counted as fixed.
        statistics->RecordRemoved(item->FProduct);
      } catch (const std::exception& e) {
        report.problems.push_back(e.what());
      }
    }
  }
  tree.ShowFixResults();
  // The manager's lists are moved into the report and emptied, so nothing carries over to the next
  // run.
  for (std::string& problem : problems_) report.problems.push_back(std::move(problem));
  problems_.clear();
  for (std::string& scheduled : scheduled_) report.leftForRestart.push_back(std::move(scheduled));
  scheduled_.clear();

  // The log is written once statuses are final, so it shows the hive outcome; a write failure only
  // adds a problem.
  if (settings.writeFixLog) {
    scan::ReportOptions options;
    options.fileProperties = scan::targetFileProperties(removal_.target.drives());
    try {
      report.fixLog = writeFixLog(results, options, settings, std::time(nullptr));
    } catch (const std::exception& e) {
      report.problems.push_back(e.what());
    }
  }
  // No final message when nothing was fixed or failed, e.g. a run stopped before its first item.
  if (report.fixed + report.failed > 0) report.finalMessage = fixFinalMessage(report.fixed, report.failed);
  return report;
}

}  // namespace kv::fix
