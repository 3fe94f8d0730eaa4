// The program run on a copy of the demo installation that an infection (or a
// careless copy) made hostile: folders replaced by links out of it, FIFOs
// where the scan reads files, another run holding the target.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/ini_file.h"
#include "core/exit_codes.h"
#include "core/target_lock.h"
#include "file_text.h"
#include "program_runs.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;
using test::fileText;
using test::runCommand;
using test::contains;
using test::kProgramDir;
using test::quoted;

// Everything the data folder's logs hold, one file after another.
std::string logs(const fs::path& data, std::string_view prefix) {
  std::string text;
  for (const auto& entry : fs::directory_iterator(data / "Logs"))
    if (entry.path().filename().string().starts_with(prefix)) text += fileText(entry.path());
  return text;
}

class HostileTargetTest : public ::testing::Test {
 protected:
  HostileTargetTest() {
    fs::copy(kProgramDir, program(), fs::copy_options::recursive);
    fs::copy(kProgramDir / "Demo", target(), fs::copy_options::recursive);
    fs::create_directories(outside());
  }

  fs::path program() const { return dir_.path() / "program"; }
  fs::path target() const { return dir_.path() / "target"; }
  fs::path data() const { return dir_.path() / "data"; }
  fs::path outside() const { return dir_.path() / "outside"; }

  test::CommandResult run(const std::string& args) const {
    return runCommand("XDG_RUNTIME_DIR=" + quoted(dir_.path()) + " XDG_CONFIG_HOME=" + quoted(dir_.path() / "config") +
                      " XDG_DATA_HOME=" + quoted(dir_.path() / "share") + " " + quoted(program() / "tarvexkv") +
                      " --target=" + quoted(target()) + " --data=" + quoted(data()) + " /taskbarhide " + args + " 2>&1");
  }

  // The first start of the account, which only sets up; the check log,
  // where the scan notes what it passed over, is then switched on.
  void firstStart() const {
    ASSERT_EQ(run("").status, kExitClean);
    const fs::path settingsFile = data() / "Configuration.ini";
    config::IniFile settings = config::loadIniFile(settingsFile);
    settings.write("Logfile", "WriteCheckLog", "1");
    config::saveIniFile(settingsFile, settings);
  }

  // The rule file, dumped, with `rules` added, packed again.
  void addRules(const std::string& rules) const {
    const fs::path packed = program() / "Includes/Tarvexs.tvi";
    const fs::path text = dir_.path() / "rules.txt";
    ASSERT_EQ(runCommand(quoted(program() / "kvrules") + " dump " + quoted(packed) + " >" + quoted(text)).status, 0);
    std::ofstream(text, std::ios::app | std::ios::binary) << rules;
    ASSERT_EQ(runCommand(quoted(program() / "kvrules") + " pack --form=enciphered --checksum " + quoted(text) + " " +
                         quoted(packed) + " 2>&1")
                  .status,
              0);
  }

  // Moves a folder of the target out of it and leaves a link in its place.
  void linkOut(const char* folder) const {
    const fs::path moved = outside() / fs::path(folder).filename();
    fs::rename(target() / folder, moved);
    fs::create_directory_symlink(moved, target() / folder);
  }

  // Replaces a file of the target by a FIFO that nobody ever writes to.
  void fifoFor(const char* file) const {
    fs::remove(target() / file);
    ASSERT_EQ(::mkfifo((target() / file).c_str(), 0644), 0) << file;
  }

  test::TempDir dir_;
};

// Jane's profile and the hosts file's folder lie outside: the scan and the
// fix neither read nor write there, and the check log names the link.
TEST_F(HostileTargetTest, LinkedProfileAndEtcFolderAreNeitherReadNorWritten) {
  linkOut("Users/Jane");
  linkOut("Windows/System32/drivers/etc");
  const test::TreeSnapshot before = test::snapshotTree(outside());
  firstStart();

  const auto fix = run("/autocheck /autofix /autoclose");
  EXPECT_EQ(fix.status, kExitClean) << fix.out;
  EXPECT_TRUE(contains(fix.out, "problems fixed")) << fix.out;
  EXPECT_EQ(test::treeChanges(before, test::snapshotTree(outside())), std::vector<std::string>{});
  const std::string results = logs(data(), "Results.");
  for (const char* behindALink : {"setup_funbar.exe", "search-hijack.example", "bank.example"})
    EXPECT_FALSE(contains(results, behindALink)) << behindALink << " was read through a link";
  EXPECT_TRUE(contains(logs(data(), "Checks."), "C:\\Windows\\System32\\drivers\\etc is a link"))
      << logs(data(), "Checks.");
}

// A FIFO as a scanned file, as the hosts file and as an INI file a rule
// reads: the scan passes over each, noting why, and never waits on one.
TEST_F(HostileTargetTest, ScanPassesOverFifos) {
  addRules(
      "\r\n:: Hostile|Rules that read files this test replaced by FIFOs\r\n"
      "File:<$FILE_PROG>,<$SYSDIR>\\dialfast.exe,md5=0123456789ABCDEF0123456789ABCDEF\r\n"
      "IniValueDelete:<$FILE_CONFIGURATION>,<$WINDIR>\\win.ini,windows,load,*\r\n");
  fifoFor("Windows/System32/dialfast.exe");
  fifoFor("Windows/System32/drivers/etc/hosts");
  ASSERT_EQ(::mkfifo((target() / "Windows/win.ini").c_str(), 0644), 0);
  firstStart();

  const auto scan = run("/autocheck /autofix /autoclose");
  EXPECT_EQ(scan.status, kExitClean) << scan.out;
  EXPECT_TRUE(contains(scan.out, "problems fixed")) << scan.out;
  for (const char* fifo : {"Windows/System32/drivers/etc/hosts", "Windows/win.ini"})
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(target() / fifo))) << fifo;
  const std::string checks = logs(data(), "Checks.");
  for (const char* noted : {"C:\\Windows\\System32\\drivers\\etc\\hosts: not a regular file",
                            "C:\\Windows\\win.ini: not a regular file"})
    EXPECT_TRUE(contains(checks, noted)) << noted << "\n" << checks;
}

// While another run writes the target, the program stops at once and names
// both; nothing is written, not even the data folder.
TEST_F(HostileTargetTest, SecondRunOnTheSameTargetStopsAndNamesTheFirst) {
  ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  const test::TreeSnapshot before = test::snapshotTree(target());
  {
    const TargetLock first(target(), "kvreg import");
    ::unsetenv("XDG_RUNTIME_DIR");
    const auto second = run("/autocheck /autofix /autoclose");
    EXPECT_EQ(second.status, kExitFailed) << second.out;
    EXPECT_TRUE(contains(second.out, "target " + target().string() + " is in use by kvreg import (process ")) << second.out;
    EXPECT_EQ(std::count(second.out.begin(), second.out.end(), '\n'), 1) << second.out;
    EXPECT_FALSE(fs::exists(data()));
  }
  EXPECT_EQ(test::treeChanges(before, test::snapshotTree(target())), std::vector<std::string>{});
  EXPECT_EQ(run("").status, kExitClean) << "the target is free again";
}

}  // namespace
}  // namespace kv::core
