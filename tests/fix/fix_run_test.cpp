// The whole fix over a results list and its tree on a built installation:
// what is checked is fixed and counted, changes count once their hive is on
// disk, the log collects one report per run.
#include "fix/fix_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "fix/archive_index.h"
#include "fix/fix_installation.h"
#include "fix/fix_log.h"
#include "fix/fix_manager.h"
#include "fix/locked_folder.h"
#include "platform/file_ops.h"
#include "platform/restart_operations.h"

namespace kv::fix {
namespace {
namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegView;
using test::FixInstallation;
using test::kAnn;
using test::LockedFolder;
using test::lineResult;
using test::threatItem;

constexpr const char* kRun = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";
const std::string kExplorer = std::string(kAnn) + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  // The stream is opened binary, so the "\r\n" line ends of the log come back unchanged.
  text << in.rdbuf();
  return text.str();
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping hits count: "aa" in "aaa"
  // counts 2.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

scan::TMyScanResult fileItem(scan::TTarvexFixType type, std::string path, std::string name) {
  scan::TMyScanResult item = threatItem(type);
  item.FPath = std::move(path);
  item.FFilename = std::move(name);
  // No FValue part here, unlike the manager tests' helper.
  item.FFullKey = item.FPath + item.FFilename;
  return item;
}

struct FixRunFixture {
  FixInstallation installation;
  TFixManager manager{installation.removal()};
  scan::TMyScanResultsList results;
  scan::ResultsTree tree;
  FixRunSettings settings;
  // Every question the run asks is recorded here, so tests can check whether and what was asked.
  std::vector<std::string> asked;

  FixRunFixture() {
    const fs::path data = installation.folder() / "data";
    manager.SetDataFolder(data);
    manager.SetRecoveryFolder(data / "Recovery");
    settings.dataFolder = data;
    // The run is given the installation's hive copies. Its log is checked below for the matching
    // restore point line.
    settings.hiveCopies = installation.hiveCopies();
    settings.includeLogDetails = false;
  }
  // The item is appended, shown in the tree and given its check state. Tests keep the returned
  // references across later add calls.
  scan::TMyScanResult& add(const scan::TMyScanResult& item, bool checked = true) {
    scan::TMyScanResult& added = results.Add();
    added = item;
    tree.SetChecked(tree.Show(added, false), checked);
    return added;
  }
  FixRunReport run(const scan::ScanStatistics* statistics = nullptr, bool answer = true) {
    return manager.RunFix(results, tree, settings,
                          [&](std::string_view question) {
                            asked.emplace_back(question);
                            return answer;
                          },
                          statistics);
  }
};

TEST(RunFix, FixesWhatIsCheckedCountsRecordsAndLogsEachRun) {
  FixRunFixture r;
  scan::TMyScanResult& value = r.add(lineResult(scan::ftRegistryValue, RegRoot::LocalMachine, kRun, "EvilRun"));
  scan::TMyScanResult track = lineResult(scan::ftRegistryKey, RegRoot::Users, kExplorer, "TypedPaths");
  track.FMainType = scan::mtUsageTracking;
  scan::TMyScanResult& typed = r.add(track);
  scan::TMyScanResult& unchecked = r.add(fileItem(scan::ftFile, "C:\\Windows\\", "evil.exe"), false);
  scan::TMyScanResult winsockItem = threatItem(scan::ftWinsock);
  winsockItem.FKey = "Evil LSP";
  winsockItem.FFullKey = "EvilEvil LSP";
  scan::TMyScanResult& winsock = r.add(winsockItem);
  // Statistics kept in the data folder collect one entry, which both runs update.
  const scan::ScanStatistics statistics(r.installation.folder() / "data");

  const FixRunReport first = r.run(&statistics);
  EXPECT_TRUE(r.asked.empty()) << "DontAsk is on by default";
  EXPECT_FALSE(first.cancelled);
  // The value and the track are fixed and Winsock fails. The unchecked file counts as neither.
  EXPECT_EQ(first.fixed, 2);
  EXPECT_EQ(first.failed, 1);
  // The text is "problems" even for a count of 1, and any failure adds the restart request.
  EXPECT_EQ(first.finalMessage, "2 problems fixed.\r\n1 problems could not be fixed. Please restart your computer!");
  EXPECT_TRUE(first.leftForRestart.empty()) << "a failure is no restart operation";
  ASSERT_EQ(first.problems.size(), 1u);
  EXPECT_NE(first.problems[0].find("Winsock"), std::string::npos);
  EXPECT_EQ(value.FStatus, scan::srsDone);
  EXPECT_EQ(typed.FStatus, scan::srsDone);
  EXPECT_EQ(unchecked.FStatus, scan::srsNone);
  EXPECT_EQ(winsock.FStatus, scan::srsError);
  // A fixed item loses its checkbox. A failed one stays checked, and its parent keeps a checkbox.
  EXPECT_FALSE(r.tree.node(value.node).hasCheckBox);
  EXPECT_EQ(r.tree.node(winsock.node).check, scan::CheckState::Checked) << "a failed item stays checked";
  EXPECT_TRUE(r.tree.node(r.tree.node(winsock.node).parent).hasCheckBox);

  const auto entries = statistics.Entries();
  ASSERT_EQ(entries.size(), 1u);
  // The single statistics entry records the two fixed items.
  EXPECT_EQ(entries[0].countRemoved, 2);

  EXPECT_EQ(first.fixLog, r.installation.folder() / "data" / "Logs" / "Fixes.txt");
  const std::string log = fileText(first.fixLog);
  // Each report starts on a fresh line with this header. The count checks below rely on it.
  EXPECT_TRUE(log.starts_with("\r\n--- Report generated: ")) << log.substr(0, 80);
  EXPECT_NE(log.find(restorePointLine(r.installation.hiveCopies())), std::string::npos);

  // Read back as the next run opens them; the file stays as the user left it.
  const auto next = r.installation.openAgain();
  // openAgain reads the installation from disk as the next run would, so these checks show the
  // changes were saved.
  EXPECT_FALSE(next->registry().value(RegRoot::LocalMachine, kRun, "EvilRun", RegView::View64));
  EXPECT_FALSE(next->registry().keyExists(RegRoot::Users, kExplorer + "TypedPaths", RegView::View64));
  EXPECT_EQ(platform::FileOps(next->drives()).state("C:\\Windows\\evil.exe"), platform::PathState::Exists);

  // The failed item is tried again; what is done stays done.
  const FixRunReport second = r.run(&statistics);
  EXPECT_EQ(second.fixed, 0);
  EXPECT_EQ(second.failed, 1);
  // By default the second report is appended after the first.
  EXPECT_EQ(count(fileText(second.fixLog), "--- Report generated: "), 2) << "appended";
  EXPECT_EQ(statistics.Entries()[0].countRemoved, 2);

  r.settings.overwriteLog = true;
  // With overwriteLog, the file holds only the newest report.
  EXPECT_EQ(count(fileText(r.run().fixLog), "--- Report generated: "), 1) << "started afresh";
}

TEST(RunFix, AskedOnlyWhenTheSettingsWantItAndNoStopsEverything) {
  struct Case {
    bool confirmation, dontAsk, autoFix, taskbarHide;
    bool asked;
  };
  // Fields are confirmation, dontAsk, autoFix, taskbarHide and asked. Only confirmation on with
  // the other three off leads to a question.
  const Case cases[] = {
      {true, false, false, false, true},  {false, false, false, false, false}, {true, true, false, false, false},
      {true, false, true, false, false},  {true, false, false, true, false},
  };
  for (const Case& c : cases) {
    FixRunFixture r;
    scan::TMyScanResult& value = r.add(lineResult(scan::ftRegistryValue, RegRoot::LocalMachine, kRun, "EvilRun"));
    r.settings.confirmation = c.confirmation;
    r.settings.dontAsk = c.dontAsk;
    r.settings.autoFix = c.autoFix;
    r.settings.taskbarHide = c.taskbarHide;
    // Answering no cancels the run: nothing is fixed, and no log or final message is produced.
    const FixRunReport report = r.run(nullptr, false);
    const auto expectedQuestions = c.asked ? std::vector<std::string>{"ResultsFixConfirmation"} : std::vector<std::string>{};
    EXPECT_EQ(r.asked, expectedQuestions);
    EXPECT_EQ(report.cancelled, c.asked);
    EXPECT_EQ(value.FStatus, c.asked ? scan::srsNone : scan::srsDone);
    EXPECT_EQ(report.fixLog.empty(), c.asked);
    EXPECT_EQ(report.finalMessage.empty(), c.asked);
  }
}

TEST(RunFix, NothingFixedOrFailedGivesNoFinalMessage) {
  FixRunFixture r;
  // A RAS entry ends srsNone, so it counts as neither fixed nor failed, and no message is given.
  r.add(threatItem(scan::ftRASEntry));
  const FixRunReport report = r.run();
  EXPECT_EQ(report.fixed + report.failed, 0);
  EXPECT_TRUE(report.finalMessage.empty());
  EXPECT_TRUE(report.problems.empty());
}

TEST(RunFix, AHiveThatCannotBeSavedFailsEveryItemChangedInIt) {
  FixRunFixture r;
  scan::TMyScanResult& machine = r.add(lineResult(scan::ftRegistryValue, RegRoot::LocalMachine, kRun, "EvilRun"));
  scan::TMyScanResult& machine32 = r.add(lineResult(scan::ftRegistryValue, RegRoot::LocalMachine, kRun, "EvilRun32", false));
  scan::TMyScanResult& user = r.add(lineResult(scan::ftRegistryKey, RegRoot::Users, kExplorer, "TypedPaths"));
  // The hive is written to a new file that replaces it, in its own folder.
  const LockedFolder locked(r.installation.configFolder());
  if (!locked.locked()) GTEST_SKIP() << "the folder cannot be locked here";
  const FixRunReport report = r.run();
  // Both LocalMachine items fail with their hive. The user item lives in another hive, so it is
  // saved and counts as fixed.
  EXPECT_EQ(report.fixed, 1);
  EXPECT_EQ(report.failed, 2);
  EXPECT_EQ(machine.FStatus, scan::srsError);
  EXPECT_EQ(machine32.FStatus, scan::srsError);
  EXPECT_EQ(user.FStatus, scan::srsDone);
  EXPECT_TRUE(machine.FChecked);
  EXPECT_TRUE(r.tree.node(machine.node).hasCheckBox);
  // Each failed item reports its own problem, which mentions "not saved".
  ASSERT_EQ(report.problems.size(), 2u);
  EXPECT_NE(report.problems[0].find("not saved"), std::string::npos) << report.problems[0];
  // Only the change that reached its hive keeps a backup to undo it.
  std::vector<std::string> destinations;
  // Every zip in Recovery is read with the default password, and the destinations of its index
  // entries are gathered.
  for (const auto& entry : fs::directory_iterator(r.installation.folder() / "data" / "Recovery")) {
    if (entry.path().extension() != ".zip") continue;
    const ZipArchiveReader zip(entry.path(), kDefaultBackupPassword);
    for (const TBackupFile& backup : ReadArchiveIndex(zip, entry.path().filename().string()))
      destinations.push_back(backup.Destination);
  }
  // Only the user key's backup is left, so the failed machine changes keep nothing to restore.
  EXPECT_EQ(destinations, std::vector<std::string>{"HKEY_USERS\\" + kExplorer + "TypedPaths"});
}

TEST(RunFix, AFileThatCannotGoNowIsLeftForTheNextStart) {
  FixRunFixture r;
  r.add(fileItem(scan::ftFile, "C:\\Windows\\Evil\\", "loader.exe"));
  const LockedFolder locked(r.installation.drive() / "Windows" / "Evil");
  if (!locked.locked()) GTEST_SKIP() << "the folder cannot be locked here";
  const FixRunReport report = r.run();
  // The locked file is scheduled for deletion at the next start. That counts as fixed, and its
  // path is listed in leftForRestart.
  EXPECT_EQ(report.fixed, 1) << "scheduled counts as fixed";
  EXPECT_EQ(report.leftForRestart, std::vector<std::string>{"C:\\Windows\\Evil\\loader.exe"});
}

TEST(RunFix, TheHostsFileIsCopiedOnceAsTheScanFoundIt) {
  FixRunFixture r;
  const std::string hosts = "C:\\Windows\\System32\\drivers\\etc\\hosts";
  const platform::FileOps files(r.installation.target().drives());
  const std::vector<std::uint8_t> original = files.readFile(hosts).value();
  for (const char* host : {"a", "b"}) {
    scan::TMyScanResult item = threatItem(scan::ftHostRedirect);
    item.FFilename = hosts;
    item.FKey = host;
    item.FValue = "127.0.0.1";
    r.add(item);
  }
  // Two host items share one hosts file. The run copies it once, before the first change.
  const FixRunReport report = r.run();
  EXPECT_EQ(report.fixed, 2) << ::testing::PrintToString(report.problems);
  const auto listed = files.list("C:\\Windows\\System32\\drivers\\etc");
  ASSERT_TRUE(listed.ok());
  std::vector<std::string> copies;
  for (const platform::FolderEntry& entry : listed.value())
    if (entry.name != "hosts") copies.push_back(entry.name);
  ASSERT_EQ(copies.size(), 1u) << ::testing::PrintToString(copies);
  EXPECT_TRUE(copies[0].ends_with(".backup")) << copies[0];
  // The single ".backup" copy holds the bytes read before the run.
  EXPECT_EQ(files.readFile("C:\\Windows\\System32\\drivers\\etc\\" + copies[0]).value(), original);
}

TEST(ProcessesToEnd, OnlyCheckedExecutablesOfFileItems) {
  scan::TMyScanResultsList results;
  const auto add = [&](scan::TTarvexFixType type, const char* name, bool checked) {
    scan::TMyScanResult& item = results.Add();
    item = fileItem(type, "C:\\Windows\\", name);
    item.FChecked = checked;
  };
  add(scan::ftFile, "a.exe", true);
  add(scan::ftFile, "b.exe", false);
  add(scan::ftMoveFile, "c.EXE", true);
  add(scan::ftFile, "d.dll", true);
  add(scan::ftDirectory, "e.exe", true);
  // Only checked ftFile and ftMoveFile items are kept, the ".exe" match ignores case, and full
  // paths come back. So the directory "e.exe", the unchecked b.exe and the dll are left out.
  EXPECT_EQ(ProcessesToEnd(results), (std::vector<std::string>{"C:\\Windows\\a.exe", "C:\\Windows\\c.EXE"}));
}

TEST(FixLogName, DatedOrPlain) {
  EXPECT_EQ(fixLogName(false, 0), "Fixes.txt");
  const std::string dated = fixLogName(true, 1700000000);
  // "Fixes.yymmdd-hhnn.txt" is 21 characters. "Fixes." fills indexes 0 to 5 and the date 6 to 11,
  // so the dash sits at index 12, and ten digits remain.
  ASSERT_EQ(dated.size(), std::string("Fixes.yymmdd-hhnn.txt").size()) << dated;
  EXPECT_TRUE(dated.starts_with("Fixes.") && dated.ends_with(".txt") && dated[12] == '-') << dated;
  EXPECT_EQ(std::count_if(dated.begin(), dated.end(), [](char c) { return c >= '0' && c <= '9'; }), 10) << dated;
}

}  // namespace
}  // namespace kv::fix
