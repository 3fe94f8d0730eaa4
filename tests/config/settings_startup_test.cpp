// Loading the settings at start: which file counts, and a settings file that
// cannot be read never switches backups and confirmations off.
#include "config/settings_startup.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace kv::config {
namespace {
namespace fs = std::filesystem;

// Each test gets its own temporary tree with a program folder and a data folder. SetUp always
// writes the default file into the program folder with three switches on. Legals is set only
// there, so reading Legals tells whether the default file was loaded.
class SettingsStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(program());
    fs::create_directories(data());
    std::ofstream(program() / kDefaultSettingsFile) << "[Main]\nCreateBackups=1\nConfirmation=1\nLegals=1\n";
  }
  fs::path program() const { return dir_.path() / "program"; }
  fs::path data() const { return dir_.path() / "data"; }

  test::TempDir dir_;
};

TEST_F(SettingsStartup, TheUsersFileWinsOverTheDefaultFile) {
  std::ofstream(data() / kUserSettingsFile) << "[Main]\nCreateBackups=0\n";
  SettingsTree tree;
  // An empty log from loadSettingsAtStart means that every file it tried was read without trouble.
  EXPECT_TRUE(loadSettingsAtStart(tree, settingsFiles(program(), data(), false)).empty());
  EXPECT_FALSE(tree.ReadSetting("Main\\CreateBackups", true));
  EXPECT_FALSE(tree.ReadSetting("Main\\Legals", true)) << "the default file is not read";
}

TEST_F(SettingsStartup, WithoutAUsersFileTheDefaultFileIsRead) {
  SettingsTree tree;
  EXPECT_TRUE(loadSettingsAtStart(tree, settingsFiles(program(), data(), false)).empty());
  EXPECT_TRUE(tree.ReadSetting("Main\\Legals", false));
}

// A folder placed under the user file's name exists but cannot be read as a file. The loader then
// reads the default file and logs two lines: first the failure for Configuration.ini, then the
// switch to the default configuration.
TEST_F(SettingsStartup, AnUnreadableUsersFileFallsBackToTheDefaultsAndSaysSo) {
  fs::create_directory(data() / kUserSettingsFile);
  SettingsTree tree;
  const auto log = loadSettingsAtStart(tree, settingsFiles(program(), data(), false));
  EXPECT_TRUE(tree.ReadSetting("Main\\CreateBackups", false));
  EXPECT_TRUE(tree.ReadSetting("Main\\Confirmation", false));
  EXPECT_TRUE(tree.ReadSetting("Main\\Legals", false)) << "the default configuration was loaded";
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("Configuration.ini"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("default configuration"), std::string::npos) << log[1];
}

// Both files are folders, so neither can be read. The tree keeps its built-in values, where
// backups and confirmations are on, and the log ends with a fixed line.
TEST_F(SettingsStartup, WhenNoFileCanBeReadTheBuiltInDefaultsStay) {
  fs::create_directory(data() / kUserSettingsFile);
  fs::remove(program() / kDefaultSettingsFile);
  fs::create_directory(program() / kDefaultSettingsFile);
  SettingsTree tree;
  const auto log = loadSettingsAtStart(tree, settingsFiles(program(), data(), false));
  EXPECT_TRUE(tree.ReadSetting("Main\\CreateBackups", false));
  EXPECT_TRUE(tree.ReadSetting("Main\\Confirmation", false));
  EXPECT_EQ(log.back(), "Settings: using the built-in defaults");
}

// The last argument of settingsFiles adds the remote file. It is read after the user file, so its
// CreateBackups=0 replaces the user's 1. Without that argument the remote file is ignored.
TEST_F(SettingsStartup, TheRemoteFileComesLastAndOnlyWhenAskedFor) {
  std::ofstream(data() / kUserSettingsFile) << "[Main]\nCreateBackups=1\n";
  std::ofstream(data() / kRemoteSettingsFile) << "[Main]\nCreateBackups=0\n";
  SettingsTree local;
  loadSettingsAtStart(local, settingsFiles(program(), data(), false));
  EXPECT_TRUE(local.ReadSetting("Main\\CreateBackups", false));
  SettingsTree remote;
  loadSettingsAtStart(remote, settingsFiles(program(), data(), true));
  EXPECT_FALSE(remote.ReadSetting("Main\\CreateBackups", true));
}

// restoreDefaultSettings sets only the keys that the default file contains. CreateBackups returns
// to 1, while HintOfTheDay, which that file does not name, keeps the false written here.
TEST_F(SettingsStartup, DefaultsReloadOnlyWhatTheDefaultFileNames) {
  SettingsTree tree;
  tree.WriteSetting("Main\\CreateBackups", false);
  tree.WriteSetting("Look\\HintOfTheDay", false);
  restoreDefaultSettings(tree, settingsFiles(program(), data(), false));
  EXPECT_TRUE(tree.ReadSetting("Main\\CreateBackups", false));
  EXPECT_FALSE(tree.ReadSetting("Look\\HintOfTheDay", true));
}

}  // namespace
}  // namespace kv::config
