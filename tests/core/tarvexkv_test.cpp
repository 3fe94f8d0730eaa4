// The built program, run as a user runs it.
#include <algorithm>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/exit_codes.h"
#include "core/single_instance.h"
#include "platform/private_registry.h"
#include "support/real_fixtures.h"
#include "file_text.h"
#include "program_runs.h"
#include "support/temp_dir.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;
using test::runCommand;
using test::kProgramDir;
using test::quoted;

// Every file and folder of a tree with its content, to show that a run
// changed nothing in it.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    // Folders map to a fixed marker, so an added empty folder still shows as a difference. The
    // ordered map makes two snapshots compare by paths and contents alone.
    tree[name] = entry.is_regular_file() ? test::fileText(entry.path()) : "<folder>";
  }
  return tree;
}

std::optional<std::string> productValue(const fs::path& data, const char* name) {
  // An absent data folder gives nullopt rather than opening a registry there.
  if (!fs::exists(data)) return std::nullopt;
  const auto registry = platform::openPrivateRegistry(data);
  return registry->stringValue(platform::RegRoot::CurrentUser, platform::kProductKey, name);
}

class TarvexkvTest : public ::testing::Test {
 protected:
  TarvexkvTest() {
    fs::copy(kProgramDir / "Demo", target(), fs::copy_options::recursive);
    // The target is a fresh copy of the demo tree, snapshotted before any run. The destructor
    // compares again, so every test of this fixture also fails if a run wrote anything into the
    // target.
    before_ = snapshot(target());
  }
  ~TarvexkvTest() override { EXPECT_TRUE(snapshot(target()) == before_) << "the run wrote into the target"; }

  fs::path target() const { return dir_.path() / "target"; }
  fs::path data() const { return dir_.path() / "data"; }
  // The lock files and autostart entries of these runs stay apart from others.
  std::string run(const fs::path& program, const std::string& args) const {
    // Each run gets its own runtime, config and data homes below the temporary folder, plus the
    // target option, with stderr merged into the captured output.
    return "XDG_RUNTIME_DIR=" + quoted(dir_.path()) + " XDG_CONFIG_HOME=" + quoted(dir_.path() / "config") +
           " XDG_DATA_HOME=" + quoted(dir_.path() / "share") + " " +
           quoted(program) + " --target=" + quoted(target()) + " " +
           args + " 2>&1";
  }
  // A copy of the program in a folder of its own.
  fs::path copyProgram(const char* folder) const {
    fs::create_directories(dir_.path() / folder);
    fs::copy_file(kProgramDir / "tarvexkv", dir_.path() / folder / "tarvexkv");
    return dir_.path() / folder / "tarvexkv";
  }

  test::TempDir dir_;
  std::map<std::string, std::string> before_;
};

// Asked to scan and fix, the first start says it only set up and fails, so
// that a script cannot take its silence for a clean system.
TEST_F(TarvexkvTest, FirstRunNeitherScansNorFixesAndRecordsPath) {
  const auto first = runCommand(run(kProgramDir / "tarvexkv", "--data=" + quoted(data()) +
                                                                  " /autocheck /autofix /taskbarhide /autoclose"));
  // The first start ends with its own exit code even though the switches asked for a check, and
  // prints one line naming the data folder it set up.
  EXPECT_EQ(first.status, kExitFirstStart) << first.out;
  EXPECT_NE(first.out.find("tarvexkv: the first start of this account only set up " + data().string() +
                           "; nothing was scanned or fixed: run the command again\n"),
            std::string::npos)
      << first.out;
  EXPECT_EQ(first.out.find("problems found"), std::string::npos) << first.out;
  // The recorded Path ends with a separator, which appending an empty component to kProgramDir
  // reproduces.
  EXPECT_EQ(productValue(data(), "Path"), (kProgramDir / "").string());
  EXPECT_TRUE(fs::exists(data() / "Backups"));
  EXPECT_TRUE(fs::exists(data() / "Recovery"));

  // The second start is no longer a first one, so /autocheck scans; the switch is also accepted
  // with a leading dash.
  const auto second = runCommand(run(kProgramDir / "tarvexkv", "--data=" + quoted(data()) + " /autocheck -taskbarhide"));
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find(" problems found\n"), std::string::npos) << second.out;
  EXPECT_EQ(productValue(data(), "Version"), "1.6.2");
  EXPECT_TRUE(fs::exists(data() / "Configuration.ini"));
  EXPECT_FALSE(fs::exists(data() / "TarvexKV.running"));  // the message channel goes with the program
}

TEST_F(TarvexkvTest, WithoutADisplayTheWindowRunSaysSoAndTouchesNothing) {
  // env -u removes the display variables so no window can open. Without /taskbarhide the run stops
  // with kExitNoWindow, names that switch, and creates no data folder.
  const auto r = runCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                            run(kProgramDir / "tarvexkv", "--data=" + quoted(data()) + " /autocheck"));
  EXPECT_EQ(r.status, kExitNoWindow) << r.out;
  EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/taskbarhide"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(data()));
}

TEST_F(TarvexkvTest, PortableIniDecidesTheDataFolder) {
  const fs::path program = copyProgram("portable");
  std::ofstream(program.parent_path() / "Portable.ini") << "[Paths]\r\nDataPath=Data\r\n";
  // HOME points to a folder that does not exist and XDG_DATA_HOME is set empty, so a fallback to a
  // home-based data folder would show up as a new home folder. The Portable.ini beside the copy
  // must send the data to Data next to the program instead.
  const auto r = runCommand("HOME=" + quoted(dir_.path() / "home") + " XDG_DATA_HOME= " + run(program, "/taskbarhide"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(productValue(program.parent_path() / "Data", "Path"), (program.parent_path() / "").string());
  EXPECT_FALSE(fs::exists(dir_.path() / "home"));
}

TEST_F(TarvexkvTest, SecondCopyOfTheSameFileExitsOtherFolderRuns) {
  const fs::path program = copyProgram("a");
  const fs::path other = copyProgram("b");
  ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  {
    // The variable is set only while the lock is taken, so the lock file lands in the same
    // temporary runtime folder that run passes to the program.
    const SingleInstanceLock running(program);
    ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(running.acquired());
    // A second start of the same file exits at once with status 0, no output and no data folder.
    const auto second = runCommand(run(program, "--data=" + quoted(data()) + " /taskbarhide"));
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(second.out, "");
    EXPECT_FALSE(fs::exists(data()));

    // The copy in folder b has a lock of its own and runs, creating the data folder.
    const auto elsewhere = runCommand(run(other, "--data=" + quoted(data()) + " /taskbarhide"));
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.out;
    EXPECT_TRUE(productValue(data(), "Path").has_value());
  }
}

// Two copies started at the same moment: one of them must run. Repeated,
// since the race is what is tested.
TEST_F(TarvexkvTest, CopiesStartedTogetherLeaveOneRunning) {
  const fs::path program = copyProgram("race");
  for (int round = 0; round < 5; ++round) {
    const fs::path d1 = dir_.path() / ("d1-" + std::to_string(round));
    const fs::path d2 = dir_.path() / ("d2-" + std::to_string(round));
    // Both copies start from one shell, the first in the background, and wait collects it. Each
    // has its own data folder, so a recorded Path shows which copy got past the lock.
    const auto r = runCommand(run(program, "--data=" + quoted(d1) + " /taskbarhide") + " & " +
                              run(program, "--data=" + quoted(d2) + " /taskbarhide") + "; wait");
    EXPECT_EQ(r.status, 0) << r.out;
    // Only that at least one copy ran is checked here.
    EXPECT_TRUE(productValue(d1, "Path") || productValue(d2, "Path")) << "round " << round << ": both copies exited";
  }
}

// A whole program folder of its own, so that its results file stays apart.
TEST_F(TarvexkvTest, UnattendedScanWritesReportsAndWellFormedResults) {
  const fs::path folder = dir_.path() / "full";
  fs::copy(kProgramDir, folder, fs::copy_options::recursive);
  const fs::path program = folder / "tarvexkv";
  ASSERT_EQ(runCommand(run(program, "--data=" + quoted(data()) + " /taskbarhide")).status, 0);  // the first run
  const auto r = runCommand(run(program, "--data=" + quoted(data()) + " /taskbarhide /autocheck /createresultsxml /autoclose"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("problems found"), std::string::npos) << r.out;
  const fs::path xml = folder / "results.xml";
  ASSERT_TRUE(fs::exists(xml)) << r.out;
  EXPECT_NE(r.out.find("Report: " + xml.string()), std::string::npos) << r.out;
  // xmllint --noout prints nothing on success and fails on a malformed file, so its status alone
  // tests that the results are well formed.
  EXPECT_EQ(runCommand("xmllint --noout " + quoted(xml) + " 2>&1").status, 0);
  const std::string text = test::fileText(xml);
  for (const char* product : {"FunBar", "SearchHijack", "FastDial"})
    EXPECT_NE(text.find("<product>" + std::string(product) + "</product>"), std::string::npos) << product;
  EXPECT_NE(text.find("<description>[TVI $"), std::string::npos);
  EXPECT_NE(test::fileText(data() / "Statistics.ini").find("[FunBar]"), std::string::npos);
}

TEST_F(TarvexkvTest, RefusedScanLeavesNoResultsFile) {
  const fs::path program = copyProgram("bare");  // no rule files beside it
  const fs::path stale = program.parent_path() / "results.xml";
  std::ofstream(stale) << "<old/>";
  ASSERT_EQ(runCommand(run(program, "--data=" + quoted(data()) + " /taskbarhide")).status, 0);
  const auto r = runCommand(run(program, "--data=" + quoted(data()) + " /taskbarhide /autocheck /createresultsxml"));
  EXPECT_EQ(r.status, kExitScanRefused) << r.out;
  EXPECT_NE(r.out.find("tarvexkv: no scan: "), std::string::npos) << r.out;
  // A refused scan also removes a results file left from an earlier run, so a stale one cannot be
  // read as its result.
  EXPECT_FALSE(fs::exists(stale));
}

TEST_F(TarvexkvTest, DataFolderInsideTheTargetIsRefused) {
  const auto r = runCommand(run(kProgramDir / "tarvexkv", "--data=" + quoted(target() / "kv") + " /taskbarhide"));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("inside the target"), std::string::npos) << r.out;
}

TEST_F(TarvexkvTest, MalformedOptionFailsWithOneLine) {
  const auto r = runCommand(run(kProgramDir / "tarvexkv", "--drive=nonsense /taskbarhide"));
  // Counting newlines over stdout and stderr together checks that nothing else is printed beside
  // the one message.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

}  // namespace
}  // namespace kv::core
