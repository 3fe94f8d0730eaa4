/*
 * Tests the autostart side of system start. runEntryCommand builds a command line from the checked
 * SystemStart switches. writeRunEntries writes the matching desktop entry into an autostart
 * folder, removes the entry of the other kind, and appends a record to a history file.
 * mapRunEntriesToSettings reads an entry back into the settings. RunEntryPlaces carries the
 * autostart folder and the history file, so each test points both below its temporary folder.
 */
#include "core/system_start.h"

#include <fstream>

#include <gtest/gtest.h>

#include "file_text.h"
#include "support/temp_dir.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;

class SystemStartTest : public ::testing::Test {
 protected:
  // A space in the folder makes the entry file an argument that needs quotes.
  fs::path autostart() const { return dir_.path() / "my config" / "autostart"; }
  RunEntryPlaces places() const { return {autostart(), dir_.path() / "data" / "Logs" / kRunEntryHistoryFile}; }
  const fs::path exe{"/opt/Tarvex - Kolvane/tarvexkv"};

  test::TempDir dir_;
};

TEST_F(SystemStartTest, RunEntryHoldsCheckedSwitchesAndIsLogged) {
  config::SettingsTree settings;
  for (const char* path : {"Automation\\SystemStart\\AutoRun", "Automation\\SystemStart\\AutoCheck",
                           "Automation\\SystemStart\\AutoClose"})
    settings.WriteSetting(path, true);
  // The executable path holds spaces and is quoted. AutoRun selects the entry itself and adds no
  // switch, so only /autocheck and /autoclose follow the path.
  EXPECT_EQ(runEntryCommand(settings, exe), "\"/opt/Tarvex - Kolvane/tarvexkv\" /autocheck /autoclose");

  fs::create_directories(autostart());
  std::ofstream(autostart() / "TarvexKnV-RunOnce.desktop") << "left from before";
  std::tm stamp{};
  stamp.tm_year = 2026 - 1900;
  stamp.tm_mon = 0;
  stamp.tm_mday = 2;
  stamp.tm_hour = 3;
  stamp.tm_min = 4;
  stamp.tm_sec = 5;
  // A tm_isdst of -1 lets mktime decide daylight saving, so the history line shows the same
  // wall-clock time that was set here.
  stamp.tm_isdst = -1;
  writeRunEntries(settings, exe, places(), std::mktime(&stamp));

  const std::string entry = test::fileText(autostart() / "TarvexKnV.desktop");
  EXPECT_NE(entry.find("\nExec=\"/opt/Tarvex - Kolvane/tarvexkv\" /autocheck /autoclose\n"), std::string::npos)
      << entry;
  EXPECT_FALSE(fs::exists(autostart() / "TarvexKnV-RunOnce.desktop"));
  EXPECT_EQ(test::fileText(places().history),
            "When:       2026-01-02 03:04:05\n"
            "Who:        /opt/Tarvex - Kolvane/tarvexkv\n"
            "Run Entry:  TarvexKnV\n"
            "Executable: \"/opt/Tarvex - Kolvane/tarvexkv\" /autocheck /autoclose\n"
            "Reason:     SetRuntries from settings to Run\n\n");

  writeRunEntries(settings, exe, places(), std::mktime(&stamp));
  const std::string history = test::fileText(places().history);
  // Two runs with the same settings and stamp write identical records, so the history reads as the
  // same text twice: the second record was appended rather than replacing the first.
  EXPECT_EQ(history.substr(history.size() / 2), history.substr(0, history.size() / 2));  // appended

  config::SettingsTree next;
  mapRunEntriesToSettings(next, autostart());
  EXPECT_TRUE(next.ReadSetting("Automation\\SystemStart\\AutoRun", false));
  EXPECT_TRUE(next.ReadSetting("Automation\\SystemStart\\AutoCheck", false));
  EXPECT_TRUE(next.ReadSetting("Automation\\SystemStart\\AutoClose", false));
  // A switch missing from the entry reads back false even when the default asked for is true, so
  // mapping stores false for it rather than leaving it unset.
  EXPECT_FALSE(next.ReadSetting("Automation\\SystemStart\\AutoFix", true));
}

TEST_F(SystemStartTest, RunOnceEntryRemovesItselfBeforeStarting) {
  config::SettingsTree settings;
  settings.WriteSetting("Automation\\SystemStart\\RunOnce", true);
  settings.WriteSetting("Automation\\SystemStart\\WaitMore", true);
  fs::create_directories(autostart());
  std::ofstream(autostart() / "TarvexKnV.desktop") << "old";
  // A run-once entry replaces the regular one, so the old TarvexKnV.desktop is removed.
  writeRunEntries(settings, exe, places(), 0);
  EXPECT_FALSE(fs::exists(autostart() / "TarvexKnV.desktop"));
  const fs::path entryFile = autostart() / "TarvexKnV-RunOnce.desktop";
  const std::string entry = test::fileText(entryFile);
  // The Exec line as the desktop-entry rules read it: the file's string
  // escapes first, then the quoting of the arguments.
  EXPECT_NE(entry.find("Exec=sh -c \"rm -f \\\\\"\\\\$0\\\\\"; exec \\\\\"\\\\$@\\\\\"\" \"" + entryFile.string() +
                       "\" \"/opt/Tarvex - Kolvane/tarvexkv\" /waitmore\n"),
            std::string::npos)
      << entry;
  EXPECT_NE(test::fileText(places().history).find("SetRuntries from settings to RunOnce"), std::string::npos);
}

TEST_F(SystemStartTest, MappingBackKeepsOrClearsBoxes) {
  fs::create_directories(autostart());
  std::ofstream(autostart() / "TarvexKnV.desktop")
      << "[Desktop Entry]\nType=Application\nExec=/usr/bin/tarvexkv /autoscan /AUTOFIX\n";
  config::SettingsTree settings;
  settings.WriteSetting("Automation\\SystemStart\\AutoClose", true);
  settings.WriteSetting("Automation\\SystemStart\\WaitStart", true);
  mapRunEntriesToSettings(settings, autostart());
  EXPECT_TRUE(settings.ReadSetting("Automation\\SystemStart\\AutoRun", false));
  EXPECT_TRUE(settings.ReadSetting("Automation\\SystemStart\\AutoCheck", false));  // "/autoscan"
  EXPECT_FALSE(settings.ReadSetting("Automation\\SystemStart\\AutoFix", false));   // case counts
  EXPECT_TRUE(settings.ReadSetting("Automation\\SystemStart\\AutoClose", false));  // kept as loaded
  EXPECT_FALSE(settings.ReadSetting("Automation\\SystemStart\\WaitStart", true));  // entry says no

  config::SettingsTree untouched;
  untouched.WriteSetting("Automation\\SystemStart\\WaitStart", true);
  // A missing autostart folder counts as no entry: AutoRun becomes false while the other switches
  // keep their loaded values.
  mapRunEntriesToSettings(untouched, dir_.path() / "nowhere");
  EXPECT_TRUE(untouched.ReadSetting("Automation\\SystemStart\\WaitStart", false));
  EXPECT_FALSE(untouched.ReadSetting("Automation\\SystemStart\\AutoRun", true));
}

}  // namespace
}  // namespace kv::core
