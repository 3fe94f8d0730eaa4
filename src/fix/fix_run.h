// The fix run without a window: what it reads from the settings, the
// questions it leaves to its caller, and what it reports back.
#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_tree.h"
#include "scan/scan_results_list.h"

namespace kv::fix {

struct FixRunSettings {
  bool autoFix = false;                  // run mode AutoFix
  bool taskbarHide = false;              // run mode TaskbarHide: no question is asked
  bool confirmation = true;              // Main\Confirmation
  bool dontAsk = true;                   // Automation\ProgramStart\DontAsk
  bool createBackups = true;             // Main\CreateBackups
  bool createTrackBackups = true;        // Main\CreateTrackBackups
  bool shredTracks = true;               // Expert\ShredTracks
  bool writeFixLog = true;               // Logfile\WriteFixLog
  bool includeLogDetails = true;         // Logfile\IncludeLogDetails: dated log name
  bool overwriteLog = false;             // Logfile\OverwriteLog
  bool createHostsBackups = true;        // the tweak CreateHostsBackups
  std::filesystem::path dataFolder;      // the log goes to its "Logs"
  std::filesystem::path hiveCopies;      // where each hive is copied before its first change
  std::filesystem::path serviceBackups;  // receives the export of a threat service's key
  std::vector<std::string> cookieExclusions;  // cookies a wiped cookie store keeps

  // The settings above from the tree, each with its default when absent;
  // the folders and the tweak stay for the caller.
  static FixRunSettings Read(const config::SettingsTree& settings, bool autoFix, bool taskbarHide);
};

// Asks the message of that key as a Yes/No question; true is Yes.
using FixQuestion = std::function<bool(std::string_view messageName)>;

// What a fix run on a worker thread hears from and tells its caller. A stop
// ends the run between two items: the finished ones stay fixed, backed up
// and saved; the rest stay checked and unchanged.
struct FixProgress {
  std::stop_token stop;
  // After each checked item, with the number of checked items; may be empty.
  std::function<void(int done, int total)> advanced;
};

struct FixRunReport {
  int fixed = 0;
  int failed = 0;
  bool cancelled = false;  // the confirmation was answered No
  bool stopped = false;    // the run was stopped before its last item
  // What the target's next start still has to do: the files its restart
  // list now deletes. Failed items are counted and named in `problems`.
  std::vector<std::string> leftForRestart;
  // Every failure with its reason, and the errors of single items.
  std::vector<std::string> problems;
  std::filesystem::path fixLog;  // empty when none was written
  std::string finalMessage;      // empty when nothing was fixed or failed
};


// The ".exe" files of the checked file, replacement, change, copy and move
// items: their processes are ended before the fix.
std::vector<std::string> ProcessesToEnd(const scan::TMyScanResultsList& results);

// "%d problems fixed." and, when some failed, the line that says how many
// could not be fixed.
std::string fixFinalMessage(int fixed, int failed);

}  // namespace kv::fix
