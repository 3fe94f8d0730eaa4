// The advanced-check library as the program loads it: given the drive map,
// the target's versions and a log sink, it judges files by Windows path.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "platform/drive_map.h"
#include "rules/component_abi.h"
#include "rules/component_advcheck.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

namespace fs = std::filesystem;

// logLines is filled from inside the library through collectLog and read by the test below, so
// every access to it takes logLock.
std::mutex logLock;
std::vector<std::string> logLines;
void collectLog(const char* line) {
  std::lock_guard guard(logLock);
  logLines.emplace_back(line);
}

TEST(FileProbe, JudgesTargetFilesByWindowsPath) {
  test::TempDir dir;
  // Only drive C is mapped, to dir/C, so "C:\\Windows\\bad.dll" resolves to dir/C/Windows/bad.dll
  // and any D: path has no mapping.
  fs::create_directories(dir.path() / "C" / "Windows");
  // The file holds three bytes, which is why size[file]=3 passes below and size[file]=4 fails.
  std::ofstream(dir.path() / "C" / "Windows" / "bad.dll") << "abc";
  platform::DriveMap drives;
  drives.map('C', dir.path() / "C");

  const TTVXAdvCheckLibrary advanced(KV_PROGRAM_DIR);
  ASSERT_TRUE(advanced.Loaded()) << advanced.Problem();
  ASSERT_TRUE(advanced.SetDriveMap(drives));
  ASSERT_TRUE(advanced.SetTargetFacts({"5.1.2600", "6.0.2900"}));
  ASSERT_TRUE(advanced.SetLogSink(collectLog));

  // Paths are matched without regard to case: "c:\\WINDOWS\\Bad.dll" finds the lower-case file on
  // disk, and both its size and its content digest must match for true.
  EXPECT_EQ(advanced.AdvancedCheck("c:\\WINDOWS\\Bad.dll", "size[file]=3,md5=900150983CD24FB0D6963F7D28E17F72"), true);
  EXPECT_EQ(advanced.AdvancedCheck("C:\\Windows\\bad.dll", "size[file]=4"), false);
  // Judged on the versions passed to SetTargetFacts rather than on the file: 5.1 matches 5.1.2600,
  // and 6+ accepts 6.0.2900.
  EXPECT_EQ(advanced.AdvancedCheck("C:\\Windows\\bad.dll", "winver=5.1,iever=6+"), true);
  // A drive with no mapping makes the check fail rather than raise an error.
  EXPECT_EQ(advanced.AdvancedCheck("D:\\unmapped.dll", "exists[file]=1"), false);
  // An empty path is accepted with setenv, and the variable then shows up in EnvironmentText as a
  // NAME=value line.
  EXPECT_EQ(advanced.AdvancedCheck("", "setenv=INFECTED:1"), true);
  EXPECT_EQ(advanced.EnvironmentText(), "INFECTED=1\n");

  // An unknown condition fails the check and is reported through the log sink with the condition's
  // name in the line.
  EXPECT_EQ(advanced.AdvancedCheck("C:\\Windows\\bad.dll", "nonsense=1"), false);
  {
    std::lock_guard guard(logLock);
    ASSERT_FALSE(logLines.empty());
    EXPECT_NE(logLines.back().find("nonsense"), std::string::npos) << logLines.back();
  }

  // Raw exports fetched by name; a digest string returned by GetFileMD5 is handed back through
  // FreeString.
  const auto md5 = advanced.Get<abi::GetFileMD5Fn>("GetFileMD5");
  const auto release = advanced.Get<abi::FreeStringFn>("FreeString");
  ASSERT_TRUE(md5 && release);
  char* digest = md5("C:\\Windows\\BAD.DLL");
  ASSERT_TRUE(digest);
  EXPECT_STREQ(digest, "900150983CD24FB0D6963F7D28E17F72");
  release(digest);
  // A missing file yields null, so there is nothing to release.
  EXPECT_EQ(md5("C:\\Windows\\missing.dll"), nullptr);

  // The library lives as long as the process may keep it: leave it as found.
  EXPECT_TRUE(advanced.AdvancedCheck("", "clearenv=1"));
  EXPECT_TRUE(advanced.SetDriveMap({}));
  EXPECT_TRUE(advanced.SetLogSink(nullptr));
}

}  // namespace
}  // namespace kv::rules
