// The operations of the session that belong to no step of their own; the
// others are where their step is (scan_start, automatic_fix, recovery_list,
// closing, program_start).
#include "core/session_operations.h"

#include <utility>

#include "core/end_of_scan.h"
#include "core/rule_updates.h"
#include "core/scan_start.h"

namespace kv::core {

void useAsker(Session& s, std::unique_ptr<Asker> asker) {
  // A null asker is replaced by a new automatic one that writes to this session's warnings, so
  // `s.asker` never becomes null and asker() and tellWarnings can dereference it.
  s.asker = asker ? std::move(asker) : std::make_unique<AutomaticAsker>(s.warnings);
}

void tellWarnings(Session& s) {
  for (const std::string& warning : s.warnings) s.asker->tell(warning, Severity::Warning);
  // The list is cleared only after every warning has been told, so none is told twice.
  s.warnings.clear();
}

Asker& asker(Session& s) { return *s.asker; }

void noteWarning(Session& s, std::string text) { s.warnings.push_back(std::move(text)); }

const TRunMode& runMode(const Session& s) { return s.mode; }

bool firstRun(const Session& s) { return s.firstRun; }

config::SettingsTree& settings(Session& s) { return s.settings; }

// This dereferences without a check; the configuration must have been set when the session was
// opened.
config::TVELConfigManager& productConfig(Session& s) { return *s.config; }

config::ProductKeySettings& productKeyValues(Session& s) { return s.productKeyValues; }

rules::FileSetList& fileSets(Session& s) { return s.ruleFiles.fileSets; }

const rules::TIncludeFileList& ruleCatalogue(const Session& s) { return s.ruleFiles.catalogue.List(); }

std::vector<std::string>& exclusionList(Session& s, rules::ExclusionFile list) { return s.exclusions[list]; }

std::vector<std::string>& downloadFolders(Session& s) { return s.downloadFolders; }

scan::ResultsTree& resultsTree(Session& s) { return s.resultsTree; }

// This dereferences without a check, so the statistics must have been created by opening.
scan::ScanStatistics& statistics(Session& s) { return *s.statistics; }

platform::WindowsTarget& target(Session& s) { return *s.target; }

const std::filesystem::path& dataFolder(const Session& s) { return s.folders.data; }

const std::filesystem::path& programFolder(const Session& s) { return s.programFolder; }

const std::filesystem::path& executable(const Session& s) { return s.executable; }

void setBlindUser(Session& s, bool on) { s.mode.BlindUser = on; }

void setOneProcessor(Session& s, bool on) { s.affinity.setOneProcessor(on); }

void reloadRuleFiles(Session& s) {
  rules::RuleFilesSources sources;
  sources.programFolder = s.programFolder;
  sources.dataFolder = s.folders.data;
  sources.updatedInDataFolder = rulesUpdatedInDataFolder(s);
  // The current marks are saved before the reload so the rebuilt file sets can restore them.
  sources.saved = s.ruleFiles.fileSets.saveState();
  s.ruleFiles.reload(sources);
}

void serveScanCalls(Session& s) { s.calls.servePending(); }

void stopScan(Session& s) {
  // AutoClose is cleared before the stop, so an unattended run stays open when the stopped scan
  // ends.
  keepProgramOpen(s);
  s.scanThread->StopScan();
}

bool pauseOrResumeScan(Session& s) {
  scan::TScanThread& thread = *s.scanThread;
  // The choice depends on the thread's current state, and the new state is returned: true means
  // the scan is now paused.
  const bool pause = !thread.Paused();
  if (pause) thread.Pause();
  else thread.Resume();
  return pause;
}

// The thread exists only once a scan has started; estimatedScanSeconds and scanReport dereference
// it without a check.
bool scanStarted(const Session& s) { return s.scanThread != nullptr; }

double estimatedScanSeconds(const Session& s) { return s.scanThread->estimatedTotalSeconds(); }

// The marks are taken now: file sets may have been checked since the scan
// started.
std::vector<std::string> scanReport(Session& s, scan::ReportFormat format) {
  scan::TMyScanResultsList& results = s.scanThread->Results();
  results.UsedRuleFiles = usedRuleFiles(s);
  return results.ExportResults(format, reportOptions(s));
}

// The old value is returned and the flag is reset to false, so a second call returns false until
// the fix asks again.
bool takeRescanAfterFix(Session& s) { return std::exchange(s.rescanAfterFix, false); }

void keepProgramOpen(Session& s) { s.mode.AutoClose = false; }

}  // namespace kv::core
