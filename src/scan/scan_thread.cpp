/*
 * Runs one scan on a worker thread and reports to the window through MainThreadCalls. execute
 * wraps run, which builds the ScanContext, loads the include lists and the advanced-check
 * component, and asks the window for the file sets. It then runs the services check, the spyware
 * phase and, when enabled, the usage-track phase, and ends with status results and a summary. The
 * rule-file processor and the evaluators call back into this object for progress, results and
 * logging, and every new result goes through offer or AddStatusResult. The stop_ flag is tested
 * between steps, and waitItemDelay blocks while the scan is paused.
 */
#include "scan/scan_thread.h"

#include <algorithm>
#include <exception>

#include "config/messages.h"
#include "config/program_identity.h"
#include "platform/event_log.h"
#include "rules/ansi_case.h"
#include "rules/browser_pages.h"
#include "rules/build_checks.h"
#include "rules/component_file_names.h"
#include "rules/file_set_list.h"
#include "rules/list_file.h"
#include "rules/plain_lines.h"
#include "rules/rule_file_container.h"
#include "rules/rule_file_processor.h"
#include "rules/target_facts.h"
#include "scan/browser_checks.h"
#include "scan/builtin_checks.h"
#include "scan/com_passes.h"
#include "scan/download_pass.h"
#include "scan/evaluator_families.h"
#include "scan/result_lines.h"
#include "scan/result_recipes.h"
#include "scan/service_check.h"
#include "platform/local_time_text.h"

namespace kv::scan {
namespace fs = std::filesystem;

namespace {

constexpr int kInitialMaximum = 29;
constexpr const char* kProtectedClassIdsList = "GUIDWhite.tvs";
constexpr const char* kParsingDownloadFolders = "Parsing download folders...";
constexpr const char* kBrowserPagesList = "Browserpages.tvs";
constexpr const char* kRevisionList = "Revision.tvs";
constexpr double kSecondsPerDay = 86400.0;
constexpr const char* kRuleFileNotRead = "Rule file not read";

// The check log of the scan running on this thread, for the advanced-check
// component's log lines (it calls back on the scan thread).
thread_local CheckLog* componentLog = nullptr;

// The component takes a plain function pointer, which cannot carry this object, hence the
// thread-local pointer. Lines arriving while it is null are dropped.
void writeComponentLogLine(const char* line) {
  if (componentLog && line) componentLog->write(line);
}

// The Windows and Internet Explorer versions the winver and iever
// conditions test, empty when the target does not say, and the code page of
// its shortcuts' 8-bit texts.
rules::TargetFacts targetFacts(const platform::WindowsTarget& target) {
  const platform::Registry& reg = target.registry();
  constexpr std::string_view kWindowsNt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  constexpr std::string_view kExplorer = "SOFTWARE\\Microsoft\\Internet Explorer";
  rules::TargetFacts facts;
  const std::string version = reg.stringValue(platform::RegRoot::LocalMachine, kWindowsNt, "CurrentVersion").value_or("");
  const std::string build = reg.stringValue(platform::RegRoot::LocalMachine, kWindowsNt, "CurrentBuildNumber").value_or("");
  // With CurrentVersion "6.1" and CurrentBuildNumber "7601" this gives "6.1.7601". A missing build
  // leaves just the version, and a missing version gives an empty text.
  facts.windowsVersion = version.empty() || build.empty() ? version : version + "." + build;
  // Internet Explorer 10 and later keep their real version in svcVersion.
  facts.ieVersion = reg.stringValue(platform::RegRoot::LocalMachine, kExplorer, "svcVersion").value_or("");
  if (facts.ieVersion.empty())
    facts.ieVersion = reg.stringValue(platform::RegRoot::LocalMachine, kExplorer, "Version").value_or("");
  facts.ansiCodePage = target.ansiCodePage();
  return facts;
}

std::vector<std::string> readPlainLines(const fs::path& file) {
  std::vector<std::string> lines;
  try {
    rules::ReadPlainLines(file, lines);
  } catch (const std::exception&) {
    lines.clear();
  }
  return lines;
}

}  // namespace

TScanThread::TScanThread(ScanSetup setup, ScanEvents events, MainThreadCalls& calls)
    : setup_(std::move(setup)), events_(std::move(events)), calls_(calls) {
  // The delay is kept between 0 and kMaxItemDelayMs, so a negative setting means no delay.
  setup_.itemDelayMs = std::clamp(setup_.itemDelayMs, 0, kMaxItemDelayMs);
  results_.ExportParameters = setup_.exportParameters;
}

TScanThread::~TScanThread() {
  // A thread that was never started, or is already joined, needs no shutdown.
  if (!thread_.joinable()) return;
  // Stop is set before Resume so that a paused thread wakes and sees it. WaitFor keeps main-thread
  // calls served until execute reports Done, and only then is join called.
  stop_ = true;
  Resume();
  WaitFor();
  thread_.join();
}

void TScanThread::Start() {
  // A second Start while the thread exists does nothing.
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { execute(); });
}

void TScanThread::Pause() { paused_ = true; }

void TScanThread::Resume() {
  {
    std::lock_guard lock(pauseMutex_);
    paused_ = false;
  }
  // The notification comes after the lock is released; waiters recheck paused_ and stop_ in their
  // predicate.
  pauseChanged_.notify_all();
}

void TScanThread::WaitFor() {
  // Waits through calls_.serveUntil on the Done state instead of blocking in join; it does nothing
  // when no thread was started.
  if (thread_.joinable()) calls_.serveUntil([this] { return state_ == Done; });
}

void TScanThread::StopScan() {
  stop_ = true;
  // A paused scan must run to see the request.
  Resume();
  WaitFor();
  // The end-of-scan handling runs once, and only when no result can follow.
  raiseFinished();
}

void TScanThread::raiseFinished() {
  // The exchange lets the finished event fire at most once, whichever of normalEnd or StopScan
  // gets here first. After an aborted run only StopScan raises it, and a run that threw gets it
  // only if StopScan is called later.
  if (finishedRaised_.exchange(true)) return;
  raise(events_.OnFinished, spywareFound_, tracksFound_);
}

// An error inside a handler is the window's and is passed over there.
template <typename Event, typename... Args>
void TScanThread::raise(const Event& event, Args&&... args) {
  if (!event) return;
  // The handler runs through calls_.run with its arguments captured by reference, so it can write
  // back into them. OnGetFileSets fills the sets this way, and OnAcceptResult sets the accept
  // flag.
  calls_.run([&] {
    try {
      event(args...);
    } catch (const std::exception&) {
    }
  });
}

template <typename Event, typename... Args>
void TScanThread::notify(const Event& event, int kind, Args... args) {
  if (!event) return;
  // Unlike raise, the arguments are copied into the posted closure, and the post is keyed by the
  // event's address and a kind number.
  calls_.post({&event, kind}, [event, args...] {
    try {
      event(args...);
    } catch (const std::exception&) {
    }
  });
}

void TScanThread::execute() {
  state_ = Running;
  try {
    run();
  } catch (const std::exception& e) {
    // failure_ keeps the text of the exception that ended the scan.
    failure_ = e.what();
    // The whole scan failed: the host's log keeps it; no finished event.
    const std::string entry = std::string("Version: ") + config::kProgramVersion + " \r\nBuild: " +
                              std::string(rules::kBuildDate) + "\r\nException: " + e.what();
    platform::writeErrorEvent(config::kProgramTitle, entry);
    raise(events_.OnWarning, std::string("The scan failed: ") + e.what());
  }
  // Done is set even after a failure, and wake lets a waiting serveUntil see it.
  state_ = Done;
  calls_.wake();
}

void TScanThread::run() {
  // Plug-ins load from the program's "Plugins" folder only when a registry was given and is still
  // empty, so a registry filled earlier is reused.
  if (setup_.plugins && setup_.plugins->empty())
    setup_.plugins->load(setup_.programFolder / "Plugins", std::nullopt, rules::kBuildDate);
  results_.StartTime = std::chrono::system_clock::now();
  raise(events_.OnPhase, kPhaseStarting);
  started_ = std::chrono::steady_clock::now();

  // The fields in order are the target, an empty scope, the results list, no unchecked products
  // yet, and the two expanders. Then offer and note are routed to this object. The remaining
  // fields are filled in before the context is moved to the heap.
  ScanContext context{*setup_.target, {}, results_, {}, setup_.expandSingle, setup_.expandMulti,
                      [this](TMyScanResult& item) { return offer(item); },
                      [this](std::string_view text) { log_.write(text); }};
  context.scope.userHives = setup_.target->registry().subkeys(platform::RegRoot::Users, "");
  context.scope.system64Bit = setup_.target->is64Bit();
  // With allHives, the running installation comes first with an empty registry prefix, followed by
  // every other installation the target reports.
  if (setup_.allHives) {
    context.scope.installations.push_back({"", setup_.target->is64Bit()});
    for (const platform::OtherInstallation& other : setup_.target->installations())
      context.scope.installations.push_back({other.registryPrefix, other.is64Bit});
  }
  context.uncheckedProducts = readPlainLines(setup_.programFolder / "Includes" / kRevisionList);
  context.tools = setup_.tools;
  context.downloadFolders = setup_.downloadFolders;
  context.downloadSubfolders = (setup_.options & kScanDownloadSubfolders) != 0;
  context_ = std::make_unique<ScanContext>(std::move(context));
  loadSystemLists();
  fileState_ = std::make_unique<FileScanState>(setup_.target->drives());
  // The evaluators are built only once the context, the lists loaded into systemState_ and the
  // file state all exist.
  evaluators_ = scanEvaluators(*context_, systemState_, *fileState_);

  position_ = 0;
  maximum_ = kInitialMaximum;
  // A file log replaces the current one only with kScanWriteLog; the header lines below follow so
  // that they go into it.
  if (setup_.options & kScanWriteLog)
    log_ = CheckLog(setup_.logFolder, setup_.options & kScanDatedLog, setup_.options & kScanNewLog, std::time(nullptr));
  log_.write("##### check started #####");
  log_.write(std::string("### Version: ") + config::kProgramVersion);
  // The component is loaded after the log is set up, so a load failure is written to it.
  loadAdvancedCheck();
  log_.write("### Date: " + platform::localTimeText(std::time(nullptr), "%x %X"));
  for (const std::string& note : setup_.target->hiveNotes()) log_.write("### " + note);
  for (const std::string& warning : setup_.target->warnings()) log_.write("### Warning: " + warning);

  FileSetsForScan sets;
  raise(events_.OnGetFileSets, sets);
  // The window may leave the sets unchanged. A positive maximum replaces the initial 29, and an
  // estimateDays of 0.01 gives an estimate of 864 seconds.
  if (sets.maximum > 0) maximum_ = sets.maximum;
  estimateFromDurations_ = sets.estimateDays * kSecondsPerDay;
  estimateSeconds_ = estimateFromDurations_;
  status(kStatusRemaining, rules::formatMinutesSeconds(sets.estimateDays));
  status(kStatusProduct, "Unknown");

  servicesCheck();
  spywarePhase(sets);
  if (stop_) {
    abortEnd();
    return;
  }
  if (setup_.options & kScanUsageTracks) usageTrackPhase(sets);
  if (stop_) {
    abortEnd();
    return;
  }
  // A group whose rules were not all read cannot be called clear.
  const auto unread = [this](rules::RuleFileGroup group) { return unreadRuleFiles_[static_cast<std::size_t>(group)]; };
  // A group gets its all-clear status only when it was scanned, nothing of its main type was
  // accepted and none of its rule files failed to read.
  if ((setup_.options & kScanSpyware) && !spywareFound_ && unread(rules::RuleFileGroup::Spyware) == 0)
    AddStatusResult(config::Message("SystemClear"), config::Message("SystemNoTarvexs"), srsDone);
  if ((setup_.options & kScanUsageTracks) && !tracksFound_ && unread(rules::RuleFileGroup::UsageTracks) == 0)
    AddStatusResult(config::Message("SystemClear"), config::Message("SystemNoTracks"), srsDone);
  for (const std::string& fault : setup_.target->hiveReadFaults())
    log_.write("### Warning: a hive did not read completely: " + fault);
  log_.write("##### check finished #####");
  results_.EndTime = std::chrono::system_clock::now();
  // Duration is set only here; an aborted scan returns before this point and keeps a zero
  // Duration.
  results_.Duration = std::chrono::duration_cast<std::chrono::milliseconds>(results_.EndTime - results_.StartTime);
  const double seconds = std::chrono::duration<double>(results_.Duration).count();
  std::string found = std::to_string(accepted_) + " " + config::Message("ScanProblemsFound");
  // For 3 accepted items and one unread file this reads "3 " plus the message, then ", 1 rule file
  // could not be read", then the elapsed time in parentheses.
  if (const int files = unreadRuleFiles(); files > 0) found += ", " + unreadRuleFilesText(files);
  status(kStatusMain, found + " (" + rules::formatMinutesSeconds(seconds / kSecondsPerDay) + ")");
  status(kStatusRemaining, "00:00");
  normalEnd();
}

void TScanThread::servicesCheck() {
  ServiceCheckCalls calls;
  // advancedCheck and AddStatusResult are handed over as callbacks, so the services check answers
  // its conditions and reports through this object.
  calls.advancedCheck = [this](std::string_view path, std::string_view parameters) {
    return advancedCheck(path, parameters);
  };
  calls.status = [this](const std::string& title, const std::string& text, TMyScanResultStatus severity) {
    AddStatusResult(title, text, severity);
  };
  runServiceCheck(*context_, setup_.programFolder / "Includes", calls);
}

// A fault in a browser check ends that check only; the scan goes on.
void TScanThread::browserCheck(bool tracking) {
  // The fileset switches to the browser fileset so that results carry it. It is restored
  // afterwards even when the check throws, since the exception is caught inside.
  const std::string savedFileset = currentFileset_;
  currentFileset_ = kBrowserFileset;
  const BrowserCheckCalls calls{[this](const std::string& text) { status(kStatusSecondary, text); },
                                [this](const std::string& text) { log_.write(text); },
                                [this] { return stop_.load(); }};
  try {
    if (tracking)
      runTrackingCheck(*context_, trackingLists_, calls);
    else
      runUsageTrackCheck(*context_, setup_.cookieExclusions, calls);
  } catch (const std::exception& e) {
    AddStatusResult(config::Message("ScanSearchException"), std::string(kBrowserFileset) + " (" + e.what() + ")",
                    srsError);
  }
  currentFileset_ = savedFileset;
}

void TScanThread::spywarePhase(const FileSetsForScan& sets) {
  try {
    status(kStatusMain, config::Message("Progress1"));
    log_.write("##### checking bots #####");
    raise(events_.OnPhase, kPhaseSpyware);
    const auto advance = [this](int n) { AdvanceProgress(n); };
    // Order matters: the rule files fill collectors, which the COM passes then read, and the
    // download folders and the tracking browser check come last. A stop request between steps
    // leaves the rest of the phase undone.
    if (sets.builtInSpyware)
      builtInGroup(config::Message("Internal1"),
                   [&] { runBuiltInSpywareGroup(*context_, builtInFolders(*setup_.target), advance); });
    if (stop_) return;
    rules::TParseParams collectors;
    ruleFiles(sets.spywareFiles, rules::RuleFileGroup::Spyware, &collectors);
    if (stop_) return;
    runComPasses(*context_, systemState_, collectors, advance,
                 [this](const std::string& text) { status(kStatusSecondary, text); });
    if (stop_) return;
    status(kStatusSecondary, kParsingDownloadFolders);
    runDownloadPass(*context_, *fileState_, *this, advance);
    if (stop_) return;
    browserCheck(true);
  } catch (const std::exception& e) {
    AddStatusResult(config::Message("ScanSearchException"), currentProduct_ + " (" + e.what() + ")", srsError);
  }
}

void TScanThread::usageTrackPhase(const FileSetsForScan& sets) {
  try {
    status(kStatusMain, config::Message("Progress3"));
    log_.write("##### checking usage tracking #####");
    raise(events_.OnPhase, kPhaseUsageTracks);
    if (sets.builtInUsageTracks)
      builtInGroup(config::Message("Internal3"), [&] {
        runBuiltInUsageTrackGroup(*context_, {setup_.programFolder, setup_.fileExtensionExclusions},
                                  [this](int n) { AdvanceProgress(n); });
      });
    if (stop_) return;
    // No collectors are passed here, so usage-track rule files gather nothing for later passes.
    ruleFiles(sets.usageTrackFiles, rules::RuleFileGroup::UsageTracks, nullptr);
    if (stop_) return;
    browserCheck(false);
  } catch (const std::exception& e) {
    AddStatusResult(config::Message("ScanSearchException"), currentProduct_ + " (" + e.what() + ")", srsError);
  }
}

void TScanThread::builtInGroup(const std::string& caption, const std::function<void()>& checks) {
  currentFileset_ = caption;
  currentProduct_ = caption;
  const auto started = std::chrono::steady_clock::now();
  checks();
  // A stopped group reports no duration. The seconds are divided by 86400 to give days, the unit
  // estimateDays uses.
  if (!stop_)
    raise(events_.OnFileDuration, caption,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / kSecondsPerDay);
}

void TScanThread::ruleFiles(const std::vector<fs::path>& files, rules::RuleFileGroup group,
                            rules::TParseParams* collectors) {
  rules::PlugInKindRegistry noPlugins;
  // One processor serves the whole file list; without a plug-in registry an empty local registry
  // is used.
  rules::RuleFileProcessor processor(*this, evaluators_, setup_.plugins ? *setup_.plugins : noPlugins,
                                     {setup_.dataFolder});
  for (const fs::path& file : files) {
    if (stop_) return;
    currentFileset_ = filesetName(file.string());
    try {
      const auto took = processor.processFile(file, collectors, group);
      if (!stop_)
        raise(events_.OnFileDuration, currentFileset_, std::chrono::duration<double>(took).count() / kSecondsPerDay);
    } catch (const rules::RuleFileError& e) {
      // Only a RuleFileError counts as unread, which withholds the group's all-clear and shows in
      // the summary. Other exceptions only warn, and the next file follows.
      ++unreadRuleFiles_[static_cast<std::size_t>(group)];
      log_.write(std::string(kRuleFileNotRead) + ": " + e.what());
      AddStatusResult(kRuleFileNotRead, e.what(), srsError);
      raise(events_.OnWarning, std::string(kRuleFileNotRead) + ": " + e.what());
    } catch (const std::exception& e) {
      raise(events_.OnWarning, file.string() + " (" + e.what() + ")");
    }
  }
}

// The sum of both groups' unread counters.
int TScanThread::unreadRuleFiles() const { return unreadRuleFiles_[0] + unreadRuleFiles_[1]; }

std::string unreadRuleFilesText(int files) {
  // 1 gives "1 rule file could not be read"; 2 gives "2 rule files could not be read".
  return std::to_string(files) + (files == 1 ? " rule file" : " rule files") + " could not be read";
}

void TScanThread::normalEnd() {
  raise(events_.OnPhase, kPhaseEnded);
  raiseFinished();
}

void TScanThread::abortEnd() {
  raise(events_.OnPhase, kPhaseEnded);
  // No finished event is raised here: StopScan raises it once the thread is done, when no result
  // can follow. The component is released at the end.
  AddStatusResult(config::Message("UserAbort"), config::Message("UserAbortInfo"), srsError);
  status(kStatusMain, config::Message("UserAbortStatus"));
  advCheck_.reset();
}

void TScanThread::AdvanceProgress(int n) {
  const int position = position_ += n;
  const int maximum = maximum_;
  notify(events_.OnProgress, kStatusMain, kStatusMain, position, maximum);
  // A progress event goes out on every call, but the estimate stays unchanged while the maximum or
  // the position is not positive, which also avoids a division by zero.
  if (maximum <= 0 || position <= 0) return;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  const double percent = std::min(100.0, 100.0 * position / maximum);
  // For example, 60 s elapsed at position 10 of 40 is 25 percent, projecting 240 s; averaged with
  // 120 s from past durations the estimate becomes 180 s. The percentage is capped at 100, so
  // overshooting the maximum projects just the elapsed time.
  estimateSeconds_ = (elapsed * 100.0 / percent + estimateFromDurations_) / 2.0;
}

void TScanThread::AddStatusResult(const std::string& title, const std::string& text, TMyScanResultStatus status) {
  // Status items bypass offer. They are not checked against excluded products or counted in
  // accepted_, and their FullKey of title plus text makes a repeat of the same message a duplicate
  // in the results tree.
  TMyScanResult& item = results_.Add();
  item.FMainType = mtStatus;
  item.FFixType = ftStatus;
  item.FProduct = title;
  item.FUsage = text;
  item.FFullKey = title + text;
  item.FStatus = status;
  raise(events_.OnResultAdded, item);
}

bool TScanThread::offer(TMyScanResult& item) {
  // An excluded product is refused without asking the window; otherwise OnAcceptResult may clear
  // accept through its reference.
  bool accept = !isProductLeftOut(item.FProduct);
  if (accept && events_.OnAcceptResult) raise(events_.OnAcceptResult, item, accept);
  if (!accept) {
    // A refused item is deleted from the results, so the reference the caller holds is no longer
    // valid after false.
    results_.Delete(item);
    return false;
  }
  ++accepted_;
  // These flags decide whether the all-clear status results are added at the end of run.
  if (item.FMainType == mtTarvex) spywareFound_ = true;
  if (item.FMainType == mtUsageTracking) tracksFound_ = true;
  log_.write("found: " + item.FProduct + " " + item.FUsage + " " + item.FCount);
  raise(events_.OnResultAdded, item);
  return true;
}

void TScanThread::status(int kind, const std::string& text) { notify(events_.OnStatusText, kind, kind, text); }

void TScanThread::waitItemDelay() {
  // The delay is skipped once a stop is requested. The thread then blocks while paused, waking on
  // Resume or a stop.
  if (setup_.itemDelayMs > 0 && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(setup_.itemDelayMs));
  std::unique_lock lock(pauseMutex_);
  pauseChanged_.wait(lock, [this] { return !paused_ || stop_; });
}

bool TScanThread::isProductLeftOut(std::string_view product) const {
  return std::any_of(setup_.excludedProducts.begin(), setup_.excludedProducts.end(),
                     [&](const std::string& p) { return rules::equalsAnsiNoCase(p, product); });
}

void TScanThread::productStarted(std::string_view product) {
  currentProduct_ = product;
  status(kStatusProduct, currentProduct_);
  // Each product counts as one progress step.
  AdvanceProgress(1);
}

void TScanThread::ruleIdChanged(std::string_view ruleId) {
  currentRuleId_ = ruleId;
  // The rule id is kept so that plug-in results can be credited to it.
  notify(events_.OnRuleID, 0, currentRuleId_);
}

void TScanThread::ruleDone(std::string_view, const rules::ParsedRule&, std::string_view, bool countsForProgress) {
  if (countsForProgress) AdvanceProgress(1);
}

void TScanThread::lineError(std::string_view title, std::string_view text) {
  AddStatusResult(std::string(title), std::string(text), srsError);
}

void TScanThread::includeFileWarning(std::string_view text) {
  // In a hidden run an include-file warning goes only to the check log.
  if (setup_.hidden)
    log_.write(text);
  else
    raise(events_.OnWarning, std::string(text));
}

rules::EnvironmentLookup TScanThread::environment() {
  // Without a component, or without text from it, the lookup is empty.
  if (!advCheck_) return {};
  const auto text = advCheck_->EnvironmentText();
  return text ? rules::environmentFromText(*text) : rules::EnvironmentLookup{};
}

std::string TScanThread::expandSingle(std::string_view path) {
  // Without an expander the path is returned unchanged.
  return setup_.expandSingle ? setup_.expandSingle(path) : std::string(path);
}

void TScanThread::loadSystemLists() {
  const fs::path includes = setup_.programFolder / "Includes";
  std::vector<std::string> lines;
  // A list that cannot be read leaves the state's default contents; only a failure in the tracking
  // lists produces a warning.
  if (rules::ReadListFile(includes / kProtectedClassIdsList, lines)) systemState_.protectedClassIds.Load(lines);
  lines.clear();
  if (rules::ReadListFile(includes / kBrowserPagesList, lines)) systemState_.browserPages = rules::parseBrowserPages(lines);
  try {
    trackingLists_.refill(setup_.programFolder);
  } catch (const std::exception& e) {
    raise(events_.OnWarning, std::string(e.what()));
  }
}

void TScanThread::loadAdvancedCheck() {
  // The previous component is released before a new one is emplaced. Only a loaded component gets
  // the log pointer, drive map, target facts and log sink.
  advCheck_.reset();
  advCheck_.emplace(setup_.programFolder);
  if (advCheck_->Loaded()) {
    componentLog = &log_;
    advCheck_->SetDriveMap(setup_.target->drives());
    advCheck_->SetTargetFacts(targetFacts(*setup_.target));
    advCheck_->SetLogSink(&writeComponentLogLine);
    return;
  }
  const fs::path library = setup_.programFolder / rules::hostFileName(rules::kAdvCheckComponent);
  // The message tells a missing library file apart from one that exists but would not load.
  const std::string text = (fs::exists(library) ? "Could not load library " : "Could not find library ") + library.string();
  log_.write(std::string(kAdvancedCheckFailed) + ": " + text + " (" + advCheck_->Problem() + ")");
  raise(events_.OnWarning, std::string(kAdvancedCheckFailed) + "\n" + text);
}

bool TScanThread::advancedCheck(std::string_view path, std::string_view parameters) {
  // The result is nullopt both when no component exists and when the component gives no answer;
  // both cases fall through to false.
  const auto passed = advCheck_ ? advCheck_->AdvancedCheck(path, parameters) : std::nullopt;
  if (passed) return *passed;
  // A condition nobody can check does not hold: an automatic fix must never
  // remove more than the rule meant. The user hears once why rules stayed
  // silent.
  if (!advancedCheckMissingReported_) {
    advancedCheckMissingReported_ = true;
    AddStatusResult(kAdvancedCheckFailed,
                    "Rules with advanced conditions were not applied: the advanced-check component is not loaded.",
                    srsError);
  }
  return false;
}

bool TScanThread::plugInResults(std::string_view lines, std::string_view product) {
  // Plug-in results are credited to the current fileset and rule id, with the product the plug-in
  // names.
  return addResultLines(*context_, {currentFileset_, currentRuleId_, std::string(product)}, lines);
}

}  // namespace kv::scan
