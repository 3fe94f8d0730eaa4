/*
 * Prepares a session's scan and starts it on a TScanThread. A missing or unreadable main rule file
 * refuses the scan before anything changes. Otherwise the previous thread, end flag and results
 * tree are reset, and a ScanSetup is filled from the session's folders, settings, exclusions,
 * tools and run mode. The events handed to the thread capture the session by reference; the thread
 * itself is held in that session. Found items pass the single-result exclusions before they are
 * shown, and the end of the scan runs handleEndOfScan before the window's own callback.
 */
#include "core/scan_start.h"

#include <algorithm>

#include "config/messages.h"
#include "config/program_identity.h"
#include "config/tweaks.h"
#include "core/end_of_scan.h"
#include "core/rule_updates.h"
#include "core/session_operations.h"
#include "core/temporary_cleaning_offer.h"
#include "rules/build_checks.h"
#include "rules/include_file.h"
#include "rules/rule_file_container.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

// A missing node counts as `absent`.
bool setting(const Session& s, const char* path, bool absent) { return s.settings.ReadSetting(path, absent); }

// WriteCheckLog and IncludeLogDetails count as on when absent, OverwriteLog as off.
int scanOptions(const Session& s) {
  int options = 0;
  if (setting(s, "Logfile\\WriteCheckLog", true)) options |= scan::kScanWriteLog;
  if (setting(s, "Logfile\\OverwriteLog", false)) options |= scan::kScanNewLog;
  if (setting(s, "Logfile\\IncludeLogDetails", true)) options |= scan::kScanDatedLog;
  if (s.productKeyValues.checkDownloadSubs) options |= scan::kScanDownloadSubfolders;
  // The spyware and usage-track bits come only from checked file sets of those two group kinds.
  for (const rules::FileSet& set : s.ruleFiles.fileSets.items()) {
    if (!set.checked) continue;
    if (set.kind == rules::FileSetKind::SpywareGroup) options |= scan::kScanSpyware;
    if (set.kind == rules::FileSetKind::UsageTrackGroup) options |= scan::kScanUsageTracks;
  }
  return options;
}

int itemDelay(const Session& s) {
  std::int64_t delay = 0;
  // The delay starts at 0, so it stays 0 if the tweak leaves it unchanged.
  config::TTweaks(*s.productKey, s.executable.filename().string()).TweakInteger("ScanItemDelay", delay);
  // A negative tweak gives 0, and a larger one is cut to kMaxItemDelayMs.
  return static_cast<int>(std::clamp<std::int64_t>(delay, 0, scan::kMaxItemDelayMs));
}

scan::ScanEvents sessionEvents(Session& s, ScanObserver observer) {
  scan::ScanEvents events;
  // The selection is read when the scan asks for it, not when the setup is built.
  events.OnGetFileSets = [&s](scan::FileSetsForScan& sets) {
    const rules::ScanSelection selection = s.ruleFiles.fileSets.selection();
    sets.estimateDays = selection.estimate;
    sets.maximum = selection.checks;
    sets.spywareFiles = selection.spywareFiles;
    sets.usageTrackFiles = selection.usageTrackFiles;
    sets.builtInSpyware = selection.spywareGroup;
    sets.builtInUsageTracks = selection.usageTrackGroup;
  };
  events.OnAcceptResult = [&s](scan::TMyScanResult& item, bool& accept) {
    // Items the results tree rejects against the single exclusions are dropped before
    // OnResultAdded.
    accept = s.resultsTree.Accepts(item, s.exclusions[rules::ExclusionFile::Single]);
  };
  // An empty resultShown is skipped, but the item is still shown in the tree.
  events.OnResultAdded = [&s, shown = std::move(observer.resultShown)](scan::TMyScanResult& item) {
    const scan::ResultsTree::NodeId node = s.resultsTree.Show(item, s.mode.FixAll);
    if (shown) shown(node);
  };
  events.OnProgress = std::move(observer.progress);
  events.OnStatusText = std::move(observer.statusText);
  events.OnRuleID = std::move(observer.ruleId);
  events.OnPhase = std::move(observer.phase);
  events.OnFileDuration = [&s](const std::string& fileSet, double days) {
    s.ruleFiles.fileSets.storeDuration(fileSet, days);
  };
  // The session's end-of-scan handling runs first, so the window's callback sees its outcome.
  events.OnFinished = [&s, finished = std::move(observer.finished)](bool spywareFound, bool tracksFound) {
    handleEndOfScan(s, spywareFound, tracksFound);
    if (finished) finished();
  };
  // Without a window callback, warnings are collected in s.warnings.
  if (observer.warning) events.OnWarning = std::move(observer.warning);
  else events.OnWarning = [&s](const std::string& text) { s.warnings.push_back(text); };
  return events;
}

// Without the main rule file a scan would report a clean system it never
// looked at; so it would with one that cannot be read whole.
std::optional<ScanRefusal> mainRuleFileRefusal(const fs::path& file) {
  std::error_code ec;
  // A status error counts as a missing file, since the error code is not thrown.
  if (!fs::exists(fs::symlink_status(file, ec))) return ScanRefusal{config::Message("WarningIncludeUpdatesNeeded")};
  try {
    // The whole file is read only to prove it can be; the lines are discarded.
    rules::readRuleFileLines(file);
  } catch (const rules::RuleFileError& e) {
    return ScanRefusal{std::string("the main rule file ") + e.what()};
  }
  return std::nullopt;
}

}  // namespace

// Only the bare file names are kept, spyware files before usage-track files.
std::vector<std::string> usedRuleFiles(const Session& s) {
  std::vector<std::string> names;
  const rules::ScanSelection selection = s.ruleFiles.fileSets.selection();
  for (const auto* files : {&selection.spywareFiles, &selection.usageTrackFiles})
    for (const fs::path& file : *files) names.push_back(file.filename().string());
  return names;
}

std::optional<ScanRefusal> startScan(Session& s, ScanObserver observer) {
  // The refusal comes before any reset, so the previous results stay in the tree.
  if (auto refusal = mainRuleFileRefusal(rulesFolder(s) / kMainRuleFile)) return refusal;
  if (offersTemporaryCleaning(s)) s.settings.WriteSetting("Automation\\OfferTempCleaner", offerTemporaryCleaning(s));
  // The old thread object is released before the end flag and the tree it reported into are reset.
  s.scanThread.reset();
  s.scanEnded = false;
  s.resultsTree.Clear();

  scan::ScanSetup setup;
  setup.programFolder = s.programFolder;
  setup.dataFolder = s.folders.data;
  setup.logFolder = s.folders.logs;
  setup.hidden = s.mode.TaskbarHide;
  setup.options = scanOptions(s);
  // A single-product scan leaves out every other product; otherwise the
  // user's excluded products.
  setup.excludedProducts = s.mode.SingleProductScan ? s.excludedProducts : s.exclusions[rules::ExclusionFile::Bots];
  setup.cookieExclusions = s.exclusions[rules::ExclusionFile::Cookies];
  setup.fileExtensionExclusions = s.exclusions[rules::ExclusionFile::FileExt];
  setup.allHives = s.allHives;
  setup.exportParameters = {config::kProgramTitle, config::kProgramVersion, "", std::string(rules::kBuildDate),
                            s.programFolder};
  setup.itemDelayMs = itemDelay(s);
  setup.target = s.target.get();
  // Both expansion callbacks defer to the session at the time the scan calls them.
  setup.expandSingle = [&s](std::string_view text) { return s.expandSingle(text); };
  setup.expandMulti = [&s](std::string_view text) { return s.expandMulti(text); };
  setup.plugins = &s.plugins;
  setup.tools = s.tools.get();
  setup.downloadFolders = s.downloadFolders;

  // The observer is moved into the events, so its callbacks now belong to the thread.
  s.scanThread = std::make_unique<scan::TScanThread>(std::move(setup), sessionEvents(s, std::move(observer)), s.calls);
  // This is set before Start and reflects the selection as it is now.
  s.scanThread->Results().UsedRuleFiles = usedRuleFiles(s);
  s.scanThread->Start();
  return std::nullopt;
}

}  // namespace kv::core
