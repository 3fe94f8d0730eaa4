// TSettingsManager: which of the three files answers.
#include "config/settings_manager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "config/ini_file.h"
#include "support/temp_dir.h"

namespace kv::config {
namespace {
namespace fs = std::filesystem;

// Level 0 is the user file, level 1 the default file and level 2 the remote file. Without remote,
// ReadString asks user, then default, then the fallback argument, and never the remote file. With
// remote on, the remote file is asked first. The section and key are looked up as
// "helpers"/"FILES" but written as "[Helpers]"/"Files", so a hit also shows that case does not
// matter.
TEST(SettingsManager, LooksUpTheLevelsInOrder) {
  struct Case {
    bool remote;
    bool inUser, inDefault, inRemote;
    const char* expected;
  };
  const Case cases[] = {
      {false, true, true, true, "user"},      {false, false, true, true, "default"},
      {false, false, false, true, "fallback"}, {true, true, true, true, "remote"},
      {true, true, true, false, "user"},      {true, false, true, false, "default"},
      {true, false, false, false, "fallback"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    TSettingsManager settings;
    const char* names[] = {"user", "default", "remote"};
    const bool present[] = {c.inUser, c.inDefault, c.inRemote};
    // Every level gets a path even when no file is written there, so an absent level is a path
    // that names no file.
    for (int level = 0; level < 3; ++level) {
      const fs::path file = dir.path() / (std::string(names[level]) + ".ini");
      settings.SetFile(level, file);
      if (present[level]) std::ofstream(file) << "[Helpers]\nFiles=" << names[level] << "\n";
    }
    settings.SetRemote(c.remote);
    EXPECT_EQ(settings.ReadString("helpers", "FILES", "fallback"), c.expected)
        << "remote " << c.remote << " user " << c.inUser << " default " << c.inDefault << " remote file " << c.inRemote;
  }
}

// Each write goes straight to the level 0 file and keeps the sections already in it, so
// CreateBackups survives next to the new [Helpers] keys.
TEST(SettingsManager, WritesGoToTheUsersFileAtOnce) {
  test::TempDir dir;
  TSettingsManager settings;
  settings.SetFile(0, dir.path() / "Configuration.ini");
  settings.SetFile(1, dir.path() / "Default configuration.ini");
  std::ofstream(dir.path() / "Configuration.ini") << "[Main]\nCreateBackups=1\n";
  settings.WriteString("Helpers", "Registry", "regedit");
  settings.WriteBool("Helpers", "Enabled", true);
  const IniFile ini = loadIniFile(dir.path() / "Configuration.ini");
  EXPECT_EQ(ini.read("Helpers", "Registry"), "regedit");
  EXPECT_EQ(ini.read("Main", "CreateBackups"), "1");
  EXPECT_TRUE(settings.ReadBool("Helpers", "Enabled", false));
  EXPECT_FALSE(settings.ReadBool("Helpers", "Registry", false)) << "no number: the default";
  // Only levels 0 to 2 exist, so level 3 throws instead of being ignored.
  EXPECT_THROW(settings.SetFile(3, "x.ini"), std::out_of_range);
}

}  // namespace
}  // namespace kv::config
