// From stored texts to files on the "startuplist" installation, and the size
// and digest services the lists share.
#include "tools/item_file.h"

#include <gtest/gtest.h>

#include "tools_installation.h"

namespace kv::tools {
namespace {

class ItemFileTest : public ::testing::Test {
 protected:
  ItemFileTest() : installation_("startuplist"), resolver_(installation_.files()) {}
  test::ToolsInstallation installation_;
  ItemFileResolver resolver_;
};

struct Case {
  const char* stored;
  const char* file;
};

TEST_F(ItemFileTest, LibraryPathsOfHelpersAndProvidersResolveBelowTheWindowsFolder) {
  for (const Case& c : std::vector<Case>{
           {"RUNDLL32 helper.dll,Start", "C:\\Windows\\System32\\helper.dll"},
           {"rundll32.exe C:\\Windows\\System32\\helper.dll,Start extra", "C:\\Windows\\System32\\helper.dll"},
           {"%SystemRoot%\\System32\\exp.exe", "C:\\Windows\\System32\\exp.exe"},
           {"\\SystemRoot\\System32\\exp.exe", "C:\\Windows\\System32\\exp.exe"},
           {"\\??\\C:\\Tools\\tool.exe", "C:\\Tools\\tool.exe"},
           {"%ProgramFiles%\\Chat App\\chat.exe", "C:\\Program Files\\Chat App\\chat.exe"},
           {"exp.exe", "C:\\Windows\\System32\\exp.exe"},
           // Nothing there: the cleaned text, kept below the Windows folder.
           {"%SystemRoot%\\System32\\gone.dll", "C:\\Windows\\System32\\gone.dll"},
           {"\\??\\C:\\Gone\\a.exe", "C:\\Gone\\a.exe"},
       }) {
    EXPECT_EQ(resolver_.ResolveItemFile(c.stored, "\\SOFTWARE\\Classes\\CLSID"), c.file) << c.stored;
  }
}

TEST_F(ItemFileTest, CommandLinesResolveToTheProgramTheyStart) {
  for (const Case& c : std::vector<Case>{
           {"\"C:\\Program Files\\Chat App\\chat.exe\" -tray", "C:\\Program Files\\Chat App\\chat.exe"},
           {"C:\\Program Files\\Chat App\\chat.exe -tray", "C:\\Program Files\\Chat App\\chat.exe"},
           {"C:\\Program Files\\Chat App\\chat -tray", "C:\\Program Files\\Chat App\\chat.exe"},
           {"rundll32.exe \"C:\\Windows\\System32\\helper.dll\",Start", "C:\\Windows\\System32\\helper.dll"},
           {"%SystemRoot%\\System32\\exp.exe /q", "C:\\Windows\\System32\\exp.exe"},
           {"\\SystemRoot\\System32\\exp.exe", "C:\\Windows\\System32\\exp.exe"},
           {"\\??\\C:\\Tools\\tool.exe", "C:\\Tools\\tool.exe"},
           // Found through the target's PATH ("C:\Tools" is in it).
           {"alt.exe -x", "C:\\Tools\\alt.exe"},
           {"C:\\Gone\\ghost.exe /run", "C:\\Gone\\ghost.exe"},
           // Missing: the program up to ".exe", not the text up to the first blank.
           {"C:\\Program Files\\Gone App\\Gone.EXE /x", "C:\\Program Files\\Gone App\\Gone.EXE"},
           {"Z:\\far.exe /x", "Z:\\far.exe"},
       }) {
    EXPECT_EQ(resolver_.CommandLineFile(c.stored), c.file) << c.stored;
  }
}

TEST_F(ItemFileTest, FilesOnUnmappedDrivesAreUnknownWithNoSizeAndTheEmptyDigest) {
  TargetFiles& files = installation_.files();
  EXPECT_EQ(files.fileState("Z:\\far.exe"), platform::PathState::Unknown);
  EXPECT_EQ(files.fileState("\\\\server\\share\\a.exe"), platform::PathState::Unknown);
  EXPECT_EQ(files.fileState("C:\\Gone\\ghost.exe"), platform::PathState::Missing);
  EXPECT_EQ(files.fileState("C:\\Tools"), platform::PathState::Missing);
  EXPECT_EQ(files.size("Z:\\far.exe"), 0u);
  EXPECT_EQ(files.md5("Z:\\far.exe"), kEmptyMd5);
  EXPECT_EQ(files.md5("C:\\Tools\\tool.exe"), "900150983CD24FB0D6963F7D28E17F72");
  // The digest is kept for the run: a file is read once.
  std::filesystem::resize_file(installation_.drive() / "Tools/tool.exe", 0);
  EXPECT_EQ(files.md5("c:\\tools\\TOOL.EXE"), "900150983CD24FB0D6963F7D28E17F72");
}

}  // namespace
}  // namespace kv::tools
