// TScanThread: one scan on a thread of its own. The main thread prepares it,
// starts it, may pause or stop it, and receives its results and its end
// through events the thread runs on the main thread while it waits.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browsers/tracking_lists.h"
#include "rules/component_advcheck.h"
#include "rules/plugin_registry.h"
#include "rules/rule_evaluators.h"
#include "rules/rule_scan_host.h"
#include "scan/check_log.h"
#include "scan/main_thread_calls.h"
#include "scan/file_scan_state.h"
#include "scan/scan_context.h"
#include "scan/system_scan_state.h"

namespace kv::scan {

// Option bits the main window sets.
inline constexpr int kScanWriteLog = 1;
inline constexpr int kScanNewLog = 2;
inline constexpr int kScanDatedLog = 4;
inline constexpr int kScanDownloadSubfolders = 16;
inline constexpr int kScanSpyware = 32;
inline constexpr int kScanUsageTracks = 64;

// Phases the main window shows.
inline constexpr int kPhaseStarting = 0;
inline constexpr int kPhaseEnded = 2;
inline constexpr int kPhaseSpyware = 4;
inline constexpr int kPhaseUsageTracks = 5;

// Kinds of status text.
inline constexpr int kStatusMain = 0;
inline constexpr int kStatusSecondary = 1;
inline constexpr int kStatusRemaining = 2;
inline constexpr int kStatusProduct = 3;

inline constexpr int kMaxItemDelayMs = 100;

inline constexpr const char* kAdvancedCheckFailed = "AdvancedCheck failed";

struct FileSetsForScan {
  double estimateDays = 0;
  int maximum = 0;
  std::vector<std::filesystem::path> usageTrackFiles;
  std::vector<std::filesystem::path> spywareFiles;
  // Whether the built-in check groups run.
  bool builtInSpyware = true;
  bool builtInUsageTracks = true;
};

// Each runs on the main thread while the scan waits; a missing one is skipped.
struct ScanEvents {
  std::function<void(FileSetsForScan&)> OnGetFileSets;
  std::function<void(TMyScanResult&, bool& accept)> OnAcceptResult;
  std::function<void(TMyScanResult&)> OnResultAdded;
  std::function<void(int kind, int position, int maximum)> OnProgress;
  std::function<void(int kind, const std::string& text)> OnStatusText;
  std::function<void(const std::string& ruleId)> OnRuleID;
  std::function<void(const std::string& fileSet, double days)> OnFileDuration;
  std::function<void(int phase)> OnPhase;
  std::function<void(bool spywareFound, bool tracksFound)> OnFinished;
  // A warning box; a hidden or silent run logs it instead.
  std::function<void(const std::string& text)> OnWarning;
};

struct ScanSetup {
  std::filesystem::path programFolder;
  std::filesystem::path dataFolder;
  std::filesystem::path logFolder;
  bool hidden = false;
  int options = kScanWriteLog | kScanDatedLog | kScanSpyware;
  std::vector<std::string> excludedProducts;
  bool allHives = false;
  TMyExportParameters exportParameters;
  int itemDelayMs = 0;

  const platform::WindowsTarget* target = nullptr;
  std::function<std::string(std::string_view)> expandSingle;
  std::function<std::vector<std::string>(std::string_view)> expandMulti;
  // The rule-kind plug-ins; loaded by the scan when empty.
  rules::PlugInKindRegistry* plugins = nullptr;
  // The tools component; null when it did not load.
  const rules::TTVXToolsLibrary* tools = nullptr;
  // Windows paths of the user's download folders.
  std::vector<std::string> downloadFolders;
  // Cookies the usage tracks leave alone (Host + Path + Name).
  std::vector<std::string> cookieExclusions;
  // File dialog history the usage tracks leave alone ("Excludes\FileExt.tve").
  std::vector<std::string> fileExtensionExclusions;
};

class TScanThread : private rules::RuleScanHost {
 public:
  enum State { Created = 0, Running = 1, Done = 2 };

  TScanThread(ScanSetup setup, ScanEvents events, MainThreadCalls& calls);
  // Stops a running scan and waits for it.
  ~TScanThread();
  TScanThread(const TScanThread&) = delete;
  TScanThread& operator=(const TScanThread&) = delete;

  void Start();
  // The scan holds before its next rule line until resumed.
  void Pause();
  void Resume();
  bool Paused() const { return paused_; }
  // Main thread: asks the scan to stop, waits for it while serving its
  // calls, then runs the end-of-scan event once if the scan had not.
  void StopScan();
  // Main thread: serves the scan's calls until it has ended.
  void WaitFor();

  State state() const { return state_; }
  int position() const { return position_; }
  int maximum() const { return maximum_; }
  // Seconds the whole scan is estimated to take.
  double estimatedTotalSeconds() const { return estimateSeconds_; }
  int acceptedCount() const { return accepted_; }
  // Rule files the scan could not read (its warnings name them); read it
  // after the scan has ended.
  int unreadRuleFiles() const;
  // Why the whole scan failed; empty when it did not. Read it after the
  // scan has ended.
  const std::string& Failure() const { return failure_; }
  // Owned by the scan while it runs; read it after it has ended.
  TMyScanResultsList& Results() { return results_; }

 private:
  void execute();
  void run();
  void spywarePhase(const FileSetsForScan& sets);
  void usageTrackPhase(const FileSetsForScan& sets);
  void ruleFiles(const std::vector<std::filesystem::path>& files, rules::RuleFileGroup group,
                 rules::TParseParams* collectors);
  void loadSystemLists();
  void loadAdvancedCheck();
  void servicesCheck();
  void browserCheck(bool tracking);
  // Runs a group of built-in checks as the file set `caption` and reports
  // its duration under that caption.
  void builtInGroup(const std::string& caption, const std::function<void()>& checks);
  void normalEnd();
  void abortEnd();
  void raiseFinished();

  void AdvanceProgress(int n);
  void AddStatusResult(const std::string& title, const std::string& text, TMyScanResultStatus status);
  bool offer(TMyScanResult& item);
  void status(int kind, const std::string& text);
  template <typename Event, typename... Args>
  void raise(const Event& event, Args&&... args);
  // For events that only show where the scan is: queued, the latest of
  // each `kind` replacing one not shown yet.
  template <typename Event, typename... Args>
  void notify(const Event& event, int kind, Args... args);

  // RuleScanHost
  void waitItemDelay() override;
  bool stopRequested() const override { return stop_; }
  bool isProductLeftOut(std::string_view product) const override;
  void productStarted(std::string_view product) override;
  void ruleIdChanged(std::string_view ruleId) override;
  void ruleDone(std::string_view ruleFile, const rules::ParsedRule& rule, std::string_view product,
                bool countsForProgress) override;
  void lineError(std::string_view title, std::string_view text) override;
  void includeFileWarning(std::string_view text) override;
  rules::EnvironmentLookup environment() override;
  std::string expandSingle(std::string_view path) override;
  bool advancedCheck(std::string_view path, std::string_view parameters) override;
  bool plugInResults(std::string_view lines, std::string_view product) override;

  ScanSetup setup_;
  ScanEvents events_;
  MainThreadCalls& calls_;
  TMyScanResultsList results_;
  std::unique_ptr<ScanContext> context_;
  SystemScanState systemState_;
  browsers::TrackingLists trackingLists_;
  std::unique_ptr<FileScanState> fileState_;
  rules::RuleEvaluatorTable evaluators_;
  std::optional<rules::TTVXAdvCheckLibrary> advCheck_;
  CheckLog log_;
  std::string currentProduct_;
  std::string currentFileset_;
  std::string currentRuleId_;
  std::string failure_;

  std::thread thread_;
  std::atomic<State> state_{Created};
  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> finishedRaised_{false};
  std::mutex pauseMutex_;
  std::condition_variable pauseChanged_;

  std::atomic<int> position_{0};
  std::atomic<int> maximum_{0};
  std::atomic<int> accepted_{0};
  std::atomic<double> estimateSeconds_{0};
  double estimateFromDurations_ = 0;  // seconds
  std::chrono::steady_clock::time_point started_;
  bool spywareFound_ = false;
  bool tracksFound_ = false;
  bool advancedCheckMissingReported_ = false;
  std::array<int, 2> unreadRuleFiles_{};  // by rules::RuleFileGroup
};

// "n rule files could not be read", for the end-of-scan texts.
std::string unreadRuleFilesText(int files);

}  // namespace kv::scan
