// The startup list over the "startuplist" installation (Windows 7, 64-bit,
// users Ann and Ben): what it reads from every kind of place, how it names
// the files of the commands, and its report lines.
#include "tools/startup_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell_link.h"
#include "tools_installation.h"

namespace kv::tools {
namespace {

using platform::PathState;
using test::kAnn;
using test::kBen;

class StartupListTest : public ::testing::Test {
 protected:
  // installation_ is declared before list_, so it is built first and its files() can feed the
  // list; each test calls Refresh itself with the location set it needs.
  StartupListTest() : installation_("startuplist"), list_(installation_.files()) {}

  // RegPrefix holds the user key for HK_CU entries, the INI file path for INI entries and the
  // folder for shortcuts, and is empty for HKLM; the first match wins and status is not compared.
  const TStartupItem* find(std::string_view location, std::string_view value, std::string_view prefix = {}) {
    for (std::size_t i = 0; i < list_.Count(); ++i)
      if (list_[i].LocationText() == location && list_[i].Value == value && list_[i].RegPrefix == prefix)
        return &list_[i];
    return nullptr;
  }

  test::ToolsInstallation installation_;
  TStartupList list_;
};

// One row of the expected list: the first four fields pick the entry, the last three are what it
// must read.
struct ExpectedEntry {
  const char* location;
  const char* value;
  const char* prefix;
  TStartupStatus status;
  const char* command;
  // Empty when no file is named, as for the System.ini shell.
  const char* file;
  // Exists or Missing when the drive is mapped; Unknown for an unmapped drive or when no file is
  // named.
  PathState state;
};

TEST_F(StartupListTest, ReadsEveryRunKeyOfBothViewsAndEveryUserWithTheFileOfEachCommand) {
  list_.Refresh();
  const std::vector<ExpectedEntry> expected = {
      // The 32-bit view of a 64-bit target is Wow6432Node; rundll32 names its library.
      {"HK_LM:Run (32-bit)", "Helper", "", TStartupStatus::ssActive, "rundll32.exe helper.dll,Start",
       "C:\\Windows\\System32\\helper.dll", PathState::Exists},
      {"HK_LM:Run (64-bit)", "Tool", "", TStartupStatus::ssActive, "C:\\Tools\\tool.exe", "C:\\Tools\\tool.exe",
       PathState::Exists},
      // "; " switches an entry off inside the active key.
      {"HK_LM:Run (64-bit)", "Alt", "", TStartupStatus::ssDisabled3, "C:\\Tools\\alt.exe", "C:\\Tools\\alt.exe",
       PathState::Exists},
      {"HK_LM:Run (64-bit)", "Expand", "", TStartupStatus::ssActive, "%SystemRoot%\\System32\\exp.exe -q",
       "C:\\Windows\\System32\\exp.exe", PathState::Exists},
      // A drive this run does not map: unknown, never missing.
      {"HK_LM:Run (64-bit)", "Far", "", TStartupStatus::ssActive, "D:\\Apps\\far.exe", "D:\\Apps\\far.exe",
       PathState::Unknown},
      {"HK_LM:Run (64-bit)", "Gone", "", TStartupStatus::ssActive, "C:\\Gone\\ghost.exe /run", "C:\\Gone\\ghost.exe",
       PathState::Missing},
      {"HK_LM:Run (64-bit)", "Clash", "", TStartupStatus::ssActive, "C:\\Tools\\tool.exe /clash",
       "C:\\Tools\\tool.exe", PathState::Exists},
      {"HK_LM:Run (64-bit)", "Clash", "", TStartupStatus::ssDisabled1, "C:\\Tools\\other.exe", "C:\\Tools\\other.exe",
       PathState::Missing},
      {"HK_LM:RunServices (64-bit)", "OldService", "", TStartupStatus::ssDisabled2, "\\??\\C:\\Tools\\tool.exe",
       "C:\\Tools\\tool.exe", PathState::Exists},
      // Quoted and unquoted paths with blanks.
      {"HK_CU:Run", "Chat", kAnn, TStartupStatus::ssActive, "\"C:\\Program Files\\Chat App\\chat.exe\" -tray",
       "C:\\Program Files\\Chat App\\chat.exe", PathState::Exists},
      {"HK_CU:Run", "Plain", kAnn, TStartupStatus::ssActive, "C:\\Program Files\\Chat App\\chat -x",
       "C:\\Program Files\\Chat App\\chat.exe", PathState::Exists},
      {"HK_CU:Run", "Old", kBen, TStartupStatus::ssDisabled1, "C:\\Tools\\tool.exe", "C:\\Tools\\tool.exe",
       PathState::Exists},
      {"Startup (disabled) (64-bit)", "Old", "", TStartupStatus::ssDisabled1, "C:\\Old\\old.exe", "C:\\Old\\old.exe",
       PathState::Missing},
      {"WinLogon (64-bit)", "Evil", "", TStartupStatus::ssActive, "evil.dll", "C:\\Windows\\System32\\evil.dll",
       PathState::Exists},
      // The old INI files; an empty "Run=" starts nothing.
      {"Win.ini", "Load", "C:\\Windows\\win.ini", TStartupStatus::ssActive, "C:\\Tools\\tool.exe",
       "C:\\Tools\\tool.exe", PathState::Exists},
      {"Win.ini", "run-", "C:\\Windows\\win.ini", TStartupStatus::ssDisabled1, "C:\\Tools\\alt.exe",
       "C:\\Tools\\alt.exe", PathState::Exists},
      {"System.ini", "Shell", "C:\\Windows\\system.ini", TStartupStatus::ssActive, "explorer.exe", "",
       PathState::Unknown},
  };
  // SCOPED_TRACE names the row in every failure inside the loop; the lookup also compares status,
  // since Clash has an active and a disabled entry.
  for (const ExpectedEntry& e : expected) {
    SCOPED_TRACE(std::string(e.location) + " " + e.value);
    const TStartupItem* item = nullptr;
    for (std::size_t i = 0; i < list_.Count(); ++i)
      if (list_[i].LocationText() == e.location && list_[i].Value == e.value && list_[i].RegPrefix == e.prefix &&
          list_[i].Status == e.status)
        item = &list_[i];
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->CommandLine, e.command);
    EXPECT_EQ(item->Filename, e.file);
    EXPECT_EQ(item->FileState, e.state);
  }
  // Only string values start anything; the fixed places beyond the default
  // set are not read.
  EXPECT_EQ(find("HK_LM:Run (64-bit)", "Number"), nullptr);
  EXPECT_EQ(find("Boot Execute", "BootExecute"), nullptr);
  // The count equals the table, so the default set lists exactly these entries.
  EXPECT_EQ(list_.Count(), expected.size());
  // FileMissing is true only for Missing, not for the Unknown state of an unmapped drive.
  EXPECT_FALSE(find("HK_LM:Run (64-bit)", "Far")->FileMissing());
  EXPECT_TRUE(find("HK_LM:Run (64-bit)", "Gone")->FileMissing());
  // LocationUser is the target's description of the user's key, not the raw key.
  EXPECT_EQ(find("HK_CU:Run", "Chat", kAnn)->LocationUser, installation_.target().describeUserKey(kAnn));
}

TEST_F(StartupListTest, FixedPlacesAreReadWhenAskedForAndMissingOnesListedOnlyWithStoreEmptyData) {
  // The full set adds fixed places such as Boot Execute, AutoRun, Shell and the safe boot shell.
  list_.Refresh(AllStartupLocations());
  const TStartupItem* boot = find("Boot Execute", "BootExecute");
  ASSERT_NE(boot, nullptr);
  EXPECT_EQ(boot->CommandLine, "autocheck autochk *");
  const TStartupItem* autoRun = find("CP AutoRun (user)", "AutoRun", kBen);
  ASSERT_NE(autoRun, nullptr);
  // A bare name with no folder in front stays as it is, while Shell below gets its full path.
  EXPECT_EQ(autoRun->Filename, "cmdinit.exe");
  const TStartupItem* shell = find("Shell (64-bit)", "Shell");
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->Filename, "C:\\Windows\\explorer.exe");
  const TStartupItem* safeBoot = find("Safe Boot Shell", "AlternateShell");
  ASSERT_NE(safeBoot, nullptr);
  // A missing value is still listed, as disabled with an empty command, while StoreEmptyData keeps
  // its initial value.
  EXPECT_EQ(safeBoot->Status, TStartupStatus::ssDisabled1);
  EXPECT_EQ(safeBoot->CommandLine, "");

  list_.StoreEmptyData = false;
  list_.Refresh(AllStartupLocations());
  EXPECT_EQ(find("Safe Boot Shell", "AlternateShell"), nullptr);
  // With StoreEmptyData off only entries without data drop out; Boot Execute has data and stays.
  EXPECT_NE(find("Boot Execute", "BootExecute"), nullptr);
}

TEST_F(StartupListTest, StartupFolderShortcutsActiveAndDisabled) {
  const platform::FileOps files(installation_.target().drives());
  const std::string folder = "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\";
  platform::ShellLink link;
  link.target = "C:\\Tools\\tool.exe";
  ASSERT_TRUE(platform::writeShellLinkFile(files, folder + "Tool.lnk", link, 1252));
  link.target = "C:\\Tools\\alt.exe";
  ASSERT_TRUE(platform::writeShellLinkFile(files, folder + "Spare.lnk.disabled", link, 1252));
  // A file with a link name but no link inside is left out of the list.
  ASSERT_TRUE(files.replaceFile(folder + "Broken.lnk", "not a link"));
  list_.Refresh();
  // RegPrefix is the folder without its trailing backslash, while Temp keeps the backslash.
  const TStartupItem* tool = find("Startup (user)", "Tool.lnk", folder.substr(0, folder.size() - 1));
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Status, TStartupStatus::ssActive);
  EXPECT_EQ(tool->Filename, "C:\\Tools\\tool.exe");
  EXPECT_EQ(tool->Temp, folder);
  const TStartupItem* spare = find("Startup (user)", "Spare.lnk", folder.substr(0, folder.size() - 1));
  ASSERT_NE(spare, nullptr);
  // The .disabled suffix is dropped from the listed name and marks the entry as disabled.
  EXPECT_EQ(spare->Status, TStartupStatus::ssDisabled1);
  EXPECT_EQ(find("Startup (user)", "Broken.lnk", folder.substr(0, folder.size() - 1)), nullptr);
}

TEST_F(StartupListTest, ReportLinesGiveSizeAndDigestAndWarnForUnreadableFiles) {
  list_.Refresh();
  std::vector<std::string> lines;
  // One item's report: location, command, file, then size and MD5 of the file read through the
  // installation's files, and a closing blank line.
  find("HK_LM:Run (64-bit)", "Tool")->ReportLines(lines, installation_.files());
  EXPECT_EQ(lines, (std::vector<std::string>{"Located: HK_LM:Run (64-bit), Tool", "command: C:\\Tools\\tool.exe",
                                             "   file: C:\\Tools\\tool.exe", "   size: 3",
                                             "    MD5: 900150983CD24FB0D6963F7D28E17F72", ""}));
  lines.clear();
  find("HK_CU:Run", "Old", kBen)->ReportLines(lines, installation_.files());
  // Disabled entries carry (DISABLED) after the name, and HK_CU entries add a where line with the
  // user.
  EXPECT_EQ(lines.front(), "Located: HK_CU:Run, Old (DISABLED)");
  EXPECT_EQ(lines[1], std::string("  where: ") + kBen + "...");
  lines.clear();
  // On an unmapped drive nothing can be read, so the report gives size 0 followed by a two-line
  // warning that the checksum may be wrong.
  find("HK_LM:Run (64-bit)", "Far")->ReportLines(lines, installation_.files());
  EXPECT_EQ(lines, (std::vector<std::string>{"Located: HK_LM:Run (64-bit), Far", "command: D:\\Apps\\far.exe",
                                             "   file: D:\\Apps\\far.exe", "   size: 0",
                                             "    MD5: D41D8CD98F00B204E9800998ECF8427E",
                                             "         Warning: if the file is actually larger than 0 bytes,",
                                             "         the checksum could not be properly calculated!", ""}));
  // The inactive filter leaves out every disabled entry.
  const auto active = list_.ReportLines(installation_.files(), false, true);
  EXPECT_EQ(std::count_if(active.begin(), active.end(), [](const std::string& l) { return l.ends_with("(DISABLED)"); }),
            0);
}

TEST_F(StartupListTest, SnapshotLinesAreCommaTextOfLocationStatusNameAndCommand) {
  list_.Refresh();
  // Fields holding a blank or a quote are wrapped in quotes with inner quotes doubled; others,
  // like HK_CU:Run, stay bare.
  const auto lines = list_.SnapshotLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\"HK_LM:Run (64-bit)\",Active,Tool,C:\\Tools\\tool.exe"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "HK_CU:Run,Active,Chat,\"\"\"C:\\Program Files\\Chat App\\chat.exe\"\" -tray\""),
            lines.end());
}

}  // namespace
}  // namespace kv::tools
