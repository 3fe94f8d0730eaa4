/*
 * Tests the startup sequence against a temporary account. The fixture redirects XDG_CONFIG_HOME
 * and XDG_DATA_HOME, creates an empty program folder, and fills a Session with a private registry
 * and a config manager built on it before runStartupSequence is called. The first test runs the
 * sequence twice on one Session to compare a first start with a later one. The others check
 * installation defaults, report boxes, file-type registration and an autostart entry read back
 * into the settings. A separate test covers singleProductExclusions, which returns the product
 * names to leave out of a scan.
 */
#include "core/startup_sequence.h"

#include <fstream>

#include <gtest/gtest.h>

#include "core/single_product_scan.h"
#include "platform/private_registry.h"
#include "support/temp_dir.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;

TEST(SingleProductScanTest, OnlyTheNamedProductStays) {
  test::TempDir dir;
  const std::vector<std::string> all{"Alpha", "Beta", "beta", "Gamma"};
  EXPECT_EQ(singleProductExclusions(all, dir.path()), all);  // no "Automation.ini": everything excluded
  std::ofstream(dir.path() / "Automation.ini") << "[Scan]\r\nSingleProductScan=BETA\r\n";
  // The match ignores case, so BETA in the file keeps both Beta and beta out of the exclusions,
  // while the remaining names keep their order.
  EXPECT_EQ(singleProductExclusions(all, dir.path()), (std::vector<std::string>{"Alpha", "Gamma"}));
}

class StartupSequenceTest : public ::testing::Test {
 protected:
  StartupSequenceTest() {
    ::setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_.path() / "share").c_str(), 1);
    fs::create_directories(program());
    session_.programFolder = program();
    session_.folders.data = dir_.path() / "data";
    // The config manager is built on the opened product key, so the registry has to be opened
    // first.
    session_.productKey = platform::openPrivateRegistry(session_.folders.data);
    session_.config = std::make_unique<config::TVELConfigManager>(*session_.productKey);
    session_.config->SetProductTag(config::kProductTag);
  }
  ~StartupSequenceTest() override {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
  }
  fs::path program() const { return dir_.path() / "program"; }

  test::TempDir dir_;
  Session session_;
};

TEST_F(StartupSequenceTest, FirstRunThenLaterRun) {
  std::ofstream(program() / "Default configuration.ini") << "[Automation\\ProgramStart]\r\nAutoCheck=1\r\n";
  const CommandLine commandLine({"/autofix", "/taskbarhide"});
  runStartupSequence(session_, commandLine);
  EXPECT_TRUE(session_.firstRun);
  // On the first run the check and fix switches are dropped even though /autofix and the default
  // AutoCheck=1 ask for them, while /taskbarhide still applies.
  EXPECT_FALSE(session_.mode.AutoCheck || session_.mode.AutoFix);
  EXPECT_TRUE(session_.mode.TaskbarHide);
  EXPECT_EQ(session_.config->ReadStringDefault("", "Path", ""), (program() / "").string());
  EXPECT_EQ(session_.backupFolder, session_.folders.data / "Recovery");

  session_.config->WriteBool("", "Updated", config::ConfigScope::User, true);
  session_.config->WriteInteger("", "ShortcutbarWidth", config::ConfigScope::User, 5);
  session_.config->WriteString("", "ResultsDir", config::ConfigScope::User, "/home/bob/results");
  session_.config->WriteInteger("Download directories", "C:\\Downloads", config::ConfigScope::User, 1);
  fs::create_directories(session_.folders.data / "Includes");
  std::ofstream(session_.folders.data / "Includes" / kDialerList) << "// dialers\r\nDialer.exe\r\n";
  Session& s = session_;
  // Clears the settings loaded by the first run, so the second run's settings come only from what
  // it reads again.
  s.settings = config::SettingsTree();
  runStartupSequence(s, commandLine);
  EXPECT_FALSE(s.firstRun);
  EXPECT_TRUE(s.mode.AutoCheck && s.mode.AutoFix);
  EXPECT_TRUE(s.updated);
  bool stillUpdated = true;
  s.config->ReadBoolIn(config::ConfigScope::User, "", "Updated", stillUpdated);
  // The Updated flag is consumed: the run reports it in s.updated and stores it back as false.
  EXPECT_FALSE(stillUpdated);
  EXPECT_EQ(s.productKeyValues.shortcutbarWidth, 129);
  EXPECT_EQ(s.downloadFolders, std::vector<std::string>{"C:\\Downloads"});
  EXPECT_EQ(s.dialers, std::vector<std::string>{"Dialer.exe"});
  EXPECT_EQ(s.resultsDir, "/home/bob/results");  // kept for the closing write
  EXPECT_EQ(s.settings.Find("Main\\IgnoreIncludeFileError"), nullptr);
}

TEST_F(StartupSequenceTest, InstallationDefaultsReportBoxesAndFileTypes) {
  std::ofstream(program() / "Default.ini") << "[Main]\r\nBackupDir=Saved backups\r\n";
  // Only IncludeBHO gets a stored value; the other report boxes have none in the user scope.
  session_.config->WriteBool("ViewReportConfig", "IncludeBHO", config::ConfigScope::User, false);
  runStartupSequence(session_, CommandLine({}));
  EXPECT_EQ(session_.backupFolder, program() / "Saved backups");
  EXPECT_TRUE(fs::is_directory(session_.backupFolder));
  EXPECT_FALSE(session_.reportBoxes.at("IncludeBHO"));
  EXPECT_TRUE(session_.reportBoxes.at("IncludeResults"));  // missing values leave the box as designed
  // The file types went to the host, not into any target.
  EXPECT_TRUE(fs::exists(dir_.path() / "share" / "mime" / "packages" / "tarvexkv.xml"));
  EXPECT_TRUE(fs::exists(dir_.path() / "share" / "applications" / "tarvexkv-files.desktop"));
}

TEST_F(StartupSequenceTest, RegisteredSystemStartEntryShowsInTheSettings) {
  fs::create_directories(dir_.path() / "config" / "autostart");
  std::ofstream(dir_.path() / "config" / "autostart" / "TarvexKnV.desktop")
      << "[Desktop Entry]\nExec=/opt/kv/tarvexkv /autocheck /autoclose\n";
  runStartupSequence(session_, CommandLine({}));
  EXPECT_TRUE(session_.settings.ReadSetting("Automation\\SystemStart\\AutoRun", false));
  EXPECT_TRUE(session_.settings.ReadSetting("Automation\\SystemStart\\AutoClose", false));
}

}  // namespace
}  // namespace kv::core
