// The scan thread over the bundled demo installation: its phases and events,
// its end, and pause and stop.
#include "scan/scan_thread.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "config/messages.h"
#include "rules/rule_file_writer.h"
#include "support/temp_dir.h"

namespace kv::scan {
namespace {
namespace fs = std::filesystem;

// The scans run over the demo installation bundled with the program.
const fs::path kDemo = fs::path(KV_PROGRAM_DIR) / "Demo";

class ScanThreadTest : public ::testing::Test {
 protected:
  // The target reads the demo folder and puts any copies it makes into the temporary folder.
  ScanThreadTest() : target_(platform::TargetOptions{kDemo, {}, "", dir_.path() / "copies"}) {
    fs::create_directories(program() / "Includes");
    // Every scan is handed the two rule-file lists the test set up, with a maximum of 100.
    events_.OnGetFileSets = [this](FileSetsForScan& sets) {
      sets.maximum = 100;
      sets.spywareFiles = spywareFiles_;
      sets.usageTrackFiles = trackFiles_;
    };
    // Each offered product is recorded, and only the product in refused_ is turned down.
    events_.OnAcceptResult = [this](TMyScanResult& item, bool& accept) {
      offered_.push_back(item.FProduct);
      accept = item.FProduct != refused_;
    };
    events_.OnResultAdded = [this](TMyScanResult& item) { shown_.push_back(item.FProduct + ": " + item.FUsage); };
    events_.OnProgress = [this](int, int position, int) { position_ = position; };
    // Finish events are counted so that tests can check the scan ends exactly once.
    events_.OnFinished = [this](bool spyware, bool tracks) {
      ++finished_;
      spywareFound_ = spyware;
      tracksFound_ = tracks;
    };
  }
  fs::path program() const { return dir_.path() / "program"; }
  fs::path ruleFile(const std::string& name, const std::string& text) {
    const fs::path file = program() / "Includes" / name;
    std::ofstream(file) << text;
    return file;
  }
  // Log writing is always added to the options, which lets the log tests find a "Checks." file.
  // delayMs sets itemDelayMs, and both expansions hand the text back unchanged.
  std::unique_ptr<TScanThread> scan(int options = kScanSpyware | kScanUsageTracks, int delayMs = 0) {
    ScanSetup setup;
    setup.programFolder = program();
    setup.dataFolder = dir_.path() / "data";
    setup.logFolder = dir_.path() / "data";
    setup.hidden = true;
    setup.options = options | kScanWriteLog;
    setup.excludedProducts = excluded_;
    setup.itemDelayMs = delayMs;
    setup.target = &target_;
    setup.expandSingle = [](std::string_view text) { return std::string(text); };
    setup.expandMulti = [](std::string_view text) { return std::vector<std::string>{std::string(text)}; };
    return std::make_unique<TScanThread>(std::move(setup), events_, calls_);
  }

  test::TempDir dir_;
  platform::WindowsTarget target_;
  MainThreadCalls calls_;
  ScanEvents events_;
  std::vector<fs::path> spywareFiles_;
  std::vector<fs::path> trackFiles_;
  std::vector<std::string> excluded_;
  std::string refused_;
  std::vector<std::string> offered_;
  std::vector<std::string> shown_;
  int position_ = 0;
  int finished_ = 0;
  bool spywareFound_ = false;
  bool tracksFound_ = false;
};

// The program folder of these tests holds no advanced-check component: a
// condition nobody can check must not let its rule hit.
TEST_F(ScanThreadTest, AdvancedConditionsFailClosedWithoutTheComponent) {
  // Two rules carry an advanced condition and one does not. The tests expect a single failure item
  // although two rules cannot be checked, and a hit only from the unconditional rule.
  spywareFiles_ = {ruleFile("Tarvexs.tvi",
                            ":: FunBar|Adware\n"
                            "RegyKey:<$REG_SETTINGS>,HKEY_LOCAL_MACHINE,SOFTWARE,FunBar,,exists[file]=1\n"
                            "RegyKey:<$REG_USERSETTINGS>,HKEY_CURRENT_USER,Software,FunBar,,exists[file]=1\n"
                            "RegyKey:<$REG_SETTINGS>,HKEY_LOCAL_MACHINE,SOFTWARE,FunBar\n")};
  auto thread = scan(kScanSpyware);
  thread->Start();
  thread->WaitFor();

  const TMyScanResultsList& results = thread->Results();
  int missing = 0;
  int found = 0;
  for (int i = 0; i < results.Count(); ++i) {
    if (results.Items(i).FProduct == kAdvancedCheckFailed) ++missing;
    if (results.Items(i).FProduct == "FunBar") ++found;
  }
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(found, 1);
}

TEST_F(ScanThreadTest, FindsWhatTheRulesDescribeAndEndsOnce) {
  spywareFiles_ = {ruleFile("Tarvexs.tvi",
                            ":: FunBar|Adware\n"
                            "RegyKey:<$REG_SETTINGS>,HKEY_LOCAL_MACHINE,SOFTWARE,FunBar\n"
                            ":: Hidden|Left out by the user\n"
                            "RegyKey:<$REG_SETTINGS>,HKEY_LOCAL_MACHINE,SOFTWARE,FunBar\n"
                            ":: Refused|Refused by the window\n"
                            "RegyKey:<$REG_SETTINGS>,HKEY_LOCAL_MACHINE,SOFTWARE,FunBar\n")};
  trackFiles_ = {ruleFile("Tracks.uti", ":: Explorer|Run box\n"
                                        "MRUList:<$REG_USERSETTINGS>,HKEY_CURRENT_USER,"
                                        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU\n")};
  // The exclusion is in lower case and the product "Hidden" is still left out, so exclusions match
  // ignoring case.
  excluded_ = {"hidden"};
  refused_ = "Refused";
  auto thread = scan();
  thread->Start();
  thread->WaitFor();

  EXPECT_EQ(thread->state(), TScanThread::Done);
  EXPECT_EQ(finished_, 1);
  EXPECT_TRUE(spywareFound_);
  EXPECT_TRUE(tracksFound_);
  // A left-out product is never offered; a refused one leaves no item.
  EXPECT_EQ(offered_, (std::vector<std::string>{"FunBar", "Refused", "Explorer", "Explorer"}));
  const TMyScanResultsList& results = thread->Results();
  // The four items are the services warning, FunBar and two Explorer items.
  ASSERT_EQ(results.Count(), 4);
  // No services list in this program folder: the user hears so first.
  EXPECT_EQ(results.Items(0).FProduct, config::Message("WarningBadServiceTitle"));
  EXPECT_EQ(results.Items(1).FProduct, "FunBar");
  // The services warning is not offered, so only FunBar and the two Explorer items count as
  // accepted.
  EXPECT_EQ(thread->acceptedCount(), 3);
  EXPECT_GT(position_, 0);
  bool logged = false;
  // Because of kScanWriteLog the scan leaves a "Checks." file in the Logs folder.
  for (const auto& entry : fs::directory_iterator(dir_.path() / "data" / "Logs"))
    logged = logged || entry.path().filename().string().starts_with("Checks.");
  EXPECT_TRUE(logged);
  // A stop after the end fires no second finish event.
  thread->StopScan();  // after the end: nothing more happens
  EXPECT_EQ(finished_, 1);
}

TEST_F(ScanThreadTest, NothingFoundGivesTheAllClearOfEachGroup) {
  // An empty services list keeps the services warning away, so with no rule files each group
  // reports only its all-clear item.
  ruleFile("Services.tvs", "");
  auto thread = scan();
  thread->Start();
  thread->WaitFor();
  const TMyScanResultsList& results = thread->Results();
  ASSERT_EQ(results.Count(), 2);
  EXPECT_EQ(results.Items(0).FUsage, config::Message("SystemNoTarvexs"));
  EXPECT_EQ(results.Items(1).FUsage, config::Message("SystemNoTracks"));
  // The all-clear of the usage-track group carries the done status.
  EXPECT_EQ(results.Items(1).FStatus, srsDone);
  EXPECT_EQ(finished_, 1);
}

// Each built-in group runs at the start of its phase when the file-set list
// has it checked, makes its progress and is timed under its caption.
TEST_F(ScanThreadTest, TheBuiltInGroupsRunOnlyWhenChecked) {
  ruleFile("Services.tvs", "");
  std::vector<std::string> timed;
  events_.OnFileDuration = [&](const std::string& fileSet, double) { timed.push_back(fileSet); };
  // Each run wraps the fixture's OnGetFileSets to set the two built-in flags, then puts the
  // original back so the next run starts from it.
  const auto run = [&](bool spyware, bool tracks) {
    const auto sets = events_.OnGetFileSets;
    events_.OnGetFileSets = [=](FileSetsForScan& chosen) {
      sets(chosen);
      chosen.builtInSpyware = spyware;
      chosen.builtInUsageTracks = tracks;
    };
    timed.clear();
    auto thread = scan();
    thread->Start();
    thread->WaitFor();
    events_.OnGetFileSets = sets;
  };
  run(true, true);
  EXPECT_EQ(timed, (std::vector<std::string>{config::Message("Internal1"), config::Message("Internal3")}));
  EXPECT_GE(position_, 29 + 3);
  run(false, true);
  EXPECT_EQ(timed, std::vector<std::string>{config::Message("Internal3")});
  run(true, false);
  EXPECT_EQ(timed, std::vector<std::string>{config::Message("Internal1")});
}

// A rule file that cannot be read found nothing: its group is not called
// clear, the results and the check log name the file and why, and the
// window hears of it.
TEST_F(ScanThreadTest, AnUnreadableRuleFileKeepsItsGroupFromBeingCalledClear) {
  ruleFile("Services.tvs", "");
  // Flipping the lowest bit of the last byte damages the enciphered file so that it no longer
  // deciphers.
  std::string packed = rules::packRuleFile({":: Gone|Never read", "RegyKey:t,HKEY_LOCAL_MACHINE,SOFTWARE,Gone"},
                                           rules::PackForm::Enciphered);
  packed.back() = static_cast<char>(packed.back() ^ 0x01);
  const fs::path damaged = program() / "Includes" / "Extra.tvi";
  std::ofstream(damaged, std::ios::binary) << packed;
  spywareFiles_ = {ruleFile("Tarvexs.tvi", ":: Absent|Not on the demo\nRegyKey:t,HKEY_LOCAL_MACHINE,SOFTWARE,Absent\n"),
                   damaged};
  std::vector<std::string> warnings;
  events_.OnWarning = [&warnings](const std::string& text) {
    if (text.starts_with("Rule file not read")) warnings.push_back(text);
  };
  auto thread = scan();
  thread->Start();
  thread->WaitFor();

  EXPECT_EQ(thread->unreadRuleFiles(), 1);
  ASSERT_EQ(warnings.size(), 1u);
  // The warning names the damaged file's path followed by " does not decipher".
  EXPECT_NE(warnings[0].find(damaged.string() + " does not decipher"), std::string::npos) << warnings[0];
  std::vector<std::string> usages;
  const TMyScanResultsList& results = thread->Results();
  for (int i = 0; i < results.Count(); ++i) usages.push_back(results.Items(i).FUsage);
  // The usage-track group read all it had.
  EXPECT_EQ(usages, (std::vector<std::string>{warnings[0].substr(warnings[0].find(damaged.string())),
                                              config::Message("SystemNoTracks")}));
  EXPECT_EQ(results.Items(0).FStatus, srsError);
  std::string log;
  for (const auto& entry : fs::directory_iterator(dir_.path() / "data" / "Logs"))
    if (entry.path().filename().string().starts_with("Checks.")) {
      std::ifstream in(entry.path());
      log.append(std::istreambuf_iterator<char>(in), {});
    }
  // The check log holds the full warning text, prefix included.
  EXPECT_NE(log.find(warnings[0]), std::string::npos) << log;
}

TEST_F(ScanThreadTest, PausedScanStoppedEndsWithUserAbortAndFinishesOnce) {
  std::string rules = ":: Slow|Many rules\n";
  // Three thousand missing keys with a 2 ms delay per item keep the scan running long enough to be
  // paused part way.
  for (int i = 0; i < 3000; ++i) rules += "RegyKey:<$REG_SETTINGS>,HKEY_LOCAL_MACHINE,SOFTWARE,Missing" + std::to_string(i) + "\n";
  spywareFiles_ = {ruleFile("Tarvexs.tvi", rules)};
  auto thread = scan(kScanSpyware | kScanUsageTracks, 2);
  thread->Start();
  // calls_ is served until the progress position reaches 5 or the scan ends.
  calls_.serveUntil([&] { return position_ >= 5 || thread->state() == TScanThread::Done; });
  thread->Pause();
  EXPECT_TRUE(thread->Paused());
  // The scan is stopped while paused; the state is Done right after the call, and the last item is
  // the user-abort notice.
  thread->StopScan();

  EXPECT_EQ(thread->state(), TScanThread::Done);
  EXPECT_EQ(finished_, 1);
  const TMyScanResultsList& results = thread->Results();
  ASSERT_GT(results.Count(), 0);
  EXPECT_EQ(results.Items(results.Count() - 1).FProduct, config::Message("UserAbort"));
  // The usage-track phase did not run after the stop.
  for (int i = 0; i < results.Count(); ++i) EXPECT_NE(results.Items(i).FUsage, config::Message("SystemNoTracks"));
}

TEST_F(ScanThreadTest, FreeingARunningScanStopsIt) {
  std::string rules = ":: Slow|Many rules\n";
  for (int i = 0; i < 3000; ++i) rules += "RegyKey:<$REG_SETTINGS>,HKEY_LOCAL_MACHINE,SOFTWARE,Missing" + std::to_string(i) + "\n";
  spywareFiles_ = {ruleFile("Tarvexs.tvi", rules)};
  auto thread = scan(kScanSpyware, 2);
  thread->Start();
  calls_.serveUntil([&] { return position_ >= 5 || thread->state() == TScanThread::Done; });
  // Freeing the running thread stops it without a finish event.
  thread.reset();
  EXPECT_EQ(finished_, 0);  // nobody is left to tell
}

}  // namespace
}  // namespace kv::scan
