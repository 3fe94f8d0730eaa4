// What the window and the command line do with a session: open it on a
// target, load the rule files, scan, fix, restore and close, and what they
// read of it to show. A session goes through these in that order; scanning,
// fixing and restoring may repeat, each after the last has returned. All of
// it runs on the thread that opened the session. A run without a window
// scans and fixes through runUnattendedScan and restores through
// runBackupCommand, both built on these.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/session.h"
#include "fix/backup_manager.h"
#include "fix/fix_run.h"
#include "scan/report_format.h"

namespace kv::core {

// --- Opening ---------------------------------------------------------------

struct ProgramEnvironment {
  std::filesystem::path executable;
  std::filesystem::path programFolder;
  std::vector<std::filesystem::path> defaultDataFolders;
  std::vector<std::filesystem::path> mountRoots;
};

// Opens the target, the data folder, the product key and the settings, and
// runs the start-up sequence, which loads the rule files. Throws on a target
// or data folder that cannot be used, or a target another run holds.
std::unique_ptr<Session> openSession(const CommandLine& commandLine, const HostOptions& options,
                                     const ProgramEnvironment& env, std::ostream& err);

// From now on every question and message goes to `asker`; null returns to
// the automatic answers, which note messages among the warnings.
void useAsker(Session& s, std::unique_ptr<Asker> asker);

// Tells the warnings noted while nothing could show them, then forgets them.
void tellWarnings(Session& s);

// --- What the window shows and changes ------------------------------------
// From openSession on; none of these throws.

// Where every question and message goes.
Asker& asker(Session& s);
// Keeps a warning for tellWarnings, or for the output of a run without a
// window.
void noteWarning(Session& s, std::string text);
// How the run was started: its switches and the settings they came from.
const TRunMode& runMode(const Session& s);
// The account's first run: the start only set up its data and settings.
bool firstRun(const Session& s);
// The user's settings; closing saves them.
config::SettingsTree& settings(Session& s);
// The product key's values of this user and the installation.
config::TVELConfigManager& productConfig(Session& s);
// The product key's values read at start.
config::ProductKeySettings& productKeyValues(Session& s);
// The file sets of the rule files and which of them the next scan reads.
rules::FileSetList& fileSets(Session& s);
// The products the rule files know.
const rules::TIncludeFileList& ruleCatalogue(const Session& s);
// One exclusion list; closing saves it.
std::vector<std::string>& exclusionList(Session& s, rules::ExclusionFile list);
// The folders scanned for downloads; closing saves them.
std::vector<std::string>& downloadFolders(Session& s);
// The results of the last scan as the window shows them.
scan::ResultsTree& resultsTree(Session& s);
// Products found and removed, per product.
scan::ScanStatistics& statistics(Session& s);
// The installation worked on.
platform::WindowsTarget& target(Session& s);
const std::filesystem::path& dataFolder(const Session& s);
const std::filesystem::path& programFolder(const Session& s);
const std::filesystem::path& executable(const Session& s);
// Settings the window changes that act at once.
void setBlindUser(Session& s, bool on);
void setOneProcessor(Session& s, bool on);

// --- Rule files ------------------------------------------------------------

// Rebuilds the catalogue and the file sets from the rule files as they are
// now, keeping the user's marks. Not while a scan runs.
void reloadRuleFiles(Session& s);

// Handles what other programs of the product sent since the last call.
void serveChannel(Session& s);

// --- Scanning --------------------------------------------------------------

// Why no scan started; empty when one did.
struct ScanRefusal {
  std::string reason;
};

// What a window follows of a running scan. Each runs on the main thread after
// the session has done its own part with the event; a run without a window
// leaves them all empty.
struct ScanObserver {
  std::function<void(int kind, int position, int maximum)> progress;
  std::function<void(int kind, const std::string& text)> statusText;
  std::function<void(const std::string& ruleId)> ruleId;
  std::function<void(int phase)> phase;
  // The node the results tree has just shown the item under.
  std::function<void(scan::ResultsTree::NodeId node)> resultShown;
  // After the end-of-scan handling.
  std::function<void()> finished;
  // Shows a warning of the scan; without it the warning is noted in the
  // session's warnings.
  std::function<void(const std::string& text)> warning;
};

// Frees a previous scan, clears the results and starts a new scan. Refused
// when the program folder has no "Includes/Tarvexs.tvi" or it cannot be read
// whole; the reason names the file and what is wrong with it.
std::optional<ScanRefusal> startScan(Session& s, ScanObserver observer = {});

// Runs the calls the scan waits to have run on this thread; the observer's
// functions run from here. Call it often while a scan runs.
void serveScanCalls(Session& s);

// Stops the running scan and waits for it; the unattended run then keeps the
// program open. Not from within a call of the scan being served.
void stopScan(Session& s);

// Pauses the running scan, or lets a paused one go on; true when it is
// paused now. Only while a scan runs.
bool pauseOrResumeScan(Session& s);

// Whether a scan was started since the session opened: its results can be
// reported and fixed.
bool scanStarted(const Session& s);

// How long the running scan will take in all, in seconds, as it estimates
// now. Only after a scan was started.
double estimatedScanSeconds(const Session& s);

// The report of the last scan's results, marking the rule files checked now.
// Only after a scan was started.
std::vector<std::string> scanReport(Session& s, scan::ReportFormat format);

// Whether the automatic fix after the last scan wants one more scan; asking
// forgets the wish.
bool takeRescanAfterFix(Session& s);

// --- Fixing ----------------------------------------------------------------

// The fix run over the checked items of the last scan; its confirmation is
// asked through the session's asker, on the main thread. Only after a scan
// was started and has ended. Throws what the fix could not get past (an
// unreadable hive). On a worker thread the main thread must serve the
// session's calls (serveScanCalls) until it returns, and must not read the
// results meanwhile.
fix::FixRunReport fixCheckedItems(Session& s, const fix::FixProgress& progress = {});

// --- Restoring -------------------------------------------------------------

enum class RecoveryAction { Restore, Purge };

// The backups of the recovery folder, not yet refreshed (Refresh throws when
// the folder cannot be read); the password is the configured one.
fix::TBackupManager openBackupManager(const Session& s);

// Restores or purges one backup of `list`. A restore goes onto the session's
// target (its hives committed) and deletes the archive once it succeeded.
// What failed is in the outcome.
fix::RecoveryOutcome applyRecovery(Session& s, fix::TBackupList& list, std::size_t index, RecoveryAction action);

// --- Closing ---------------------------------------------------------------

// The unattended run ends without closing the program, as after a stopped
// scan.
void keepProgramOpen(Session& s);

// Saves settings, file-set marks and durations, download folders, exclusion
// files and the product key's closing values, unless "Main\AutoSave" is
// unchecked (then nothing is written). Each step is done on its own: one
// that fails does not keep the others from being saved. Returns one line per
// failed step. When the program closes, after the last scan or fix ended.
std::vector<std::string> saveAtClose(Session& session);

}  // namespace kv::core
