/*
 * These tests cover saving at close through saveAtClose, which writes the settings file, the
 * exclusion files, the Logs folder, the product key's values and the download folder list. It
 * returns one message per failed step, and an empty list means every step saved. With AutoSave
 * unchecked, nothing is written. A failing step is reported without stopping the steps after it. A
 * last test round-trips the file set marks and durations through an INI file.
 */
#include "core/session_operations.h"

#include <gtest/gtest.h>

#include "config/ini_file.h"
#include "config/program_identity.h"
#include "core/download_folders.h"
#include "core/file_set_state.h"
#include "platform/private_registry.h"
#include "support/temp_dir.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;

// The data folder and the private registry both live in the temporary folder. The product key is
// opened before the config manager, which is built on it. dir_ is declared before session_, so the
// session is destroyed before the folder is removed.
class ClosingTest : public ::testing::Test {
 protected:
  ClosingTest() {
    session_.folders.data = dir_.path();
    session_.productKey = platform::openPrivateRegistry(dir_.path());
    session_.config = std::make_unique<config::TVELConfigManager>(*session_.productKey);
    session_.config->SetProductTag(config::kProductTag);
    session_.exclusions[rules::ExclusionFile::Bots] = {"Some Product"};
    session_.downloadFolders = {"C:\\Downloads"};
    session_.productKeyValues.shortcutbarWidth = 200;
  }
  fs::path configuration() const { return dir_.path() / "Configuration.ini"; }
  std::string productValue(const char* name) const {
    return session_.productKey->stringValue(platform::RegRoot::CurrentUser, platform::kProductKey, name).value_or("");
  }

  test::TempDir dir_;
  Session session_;
};

// One call leaves each result checked here: EasyMode=0 in the INI file, Bots.tve from the
// exclusions, the Logs folder, the Version value and the download folder list.
TEST_F(ClosingTest, EveryStepSaves) {
  session_.settings.WriteSetting("Main\\EasyMode", false);
  EXPECT_TRUE(saveAtClose(session_).empty());
  const config::IniFile ini = config::loadIniFile(configuration());
  EXPECT_EQ(ini.read("Main", "EasyMode"), "0");
  EXPECT_TRUE(fs::exists(dir_.path() / "Excludes" / "Bots.tve"));
  EXPECT_TRUE(fs::exists(dir_.path() / "Logs"));
  EXPECT_EQ(productValue("Version"), config::kProgramVersion);
  EXPECT_EQ(readDownloadFolders(*session_.config), std::vector<std::string>{"C:\\Downloads"});
}

TEST_F(ClosingTest, AutoSaveUncheckedWritesNothing) {
  session_.settings.WriteSetting("Main\\AutoSave", false);
  EXPECT_TRUE(saveAtClose(session_).empty());
  EXPECT_FALSE(fs::exists(configuration()));
  EXPECT_FALSE(fs::exists(dir_.path() / "Excludes"));
  EXPECT_EQ(productValue("Version"), "");
}

// A settings file that cannot be written must not cost the user the
// exclusions and the product key's values.
TEST_F(ClosingTest, FailedSettingsFileDoesNotSkipTheRest) {
  // A folder at the settings file's path makes that one write fail. The result is exactly one
  // message naming the step, and the exclusions and Version are still saved.
  fs::create_directories(configuration());
  const std::vector<std::string> failures = saveAtClose(session_);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("saving the settings"), std::string::npos) << failures[0];
  EXPECT_TRUE(fs::exists(dir_.path() / "Excludes" / "Bots.tve"));
  EXPECT_EQ(productValue("Version"), config::kProgramVersion);
}

// Syncing keeps "c:\downloads" although the session lists "C:\Downloads", so the match ignores
// case and the stored spelling stays. "D:\Gone" is not in the list and is dropped. When the list
// is empty, the stored list is cleared and the session's list becomes the default download folder.
TEST_F(ClosingTest, DownloadFoldersFollowTheListAndFallBackToTemp) {
  session_.config->WriteInteger(kDownloadFoldersKey, "c:\\downloads", config::ConfigScope::User, 1);
  session_.config->WriteInteger(kDownloadFoldersKey, "D:\\Gone", config::ConfigScope::User, 1);
  syncDownloadFolders(*session_.config, session_.downloadFolders);
  EXPECT_EQ(readDownloadFolders(*session_.config), std::vector<std::string>{"c:\\downloads"});

  session_.downloadFolders.clear();
  session_.defaultDownloadFolder = "C:\\Users\\Bob\\AppData\\Local\\Temp\\";
  saveAtClose(session_);
  EXPECT_TRUE(readDownloadFolders(*session_.config).empty());
  EXPECT_EQ(session_.downloadFolders, std::vector<std::string>{session_.defaultDownloadFolder});
}

// Marks round-trip as booleans, and a small duration comes back exactly equal. The [Durations]
// entry already in the INI file, which is not a number, is left out on reading.
TEST(FileSetStateTest, MarksAndDurationsRoundTrip) {
  rules::FileSetState state;
  state.marks["Spyware"] = false;
  state.marks["Tracks"] = true;
  state.durations["Spyware"] = 0.000123456789;
  config::IniFile ini = config::IniFile::parse("[Durations]\r\nBroken=abc\r\n");
  writeFileSetState(ini, state);
  const rules::FileSetState back = readFileSetState(config::IniFile::parse(ini.text()));
  EXPECT_EQ(back.marks, state.marks);
  EXPECT_EQ(back.durations, state.durations);  // "Broken" is no number and left out
}

}  // namespace
}  // namespace kv::core
