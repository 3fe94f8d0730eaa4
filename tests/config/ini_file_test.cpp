// The in-memory INI file: Windows' reading rules, the code page at the edge,
// and whole-file replacement.
#include "config/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace kv::config {
namespace {
namespace fs = std::filesystem;

// Reads the whole file as raw bytes so the test sees the exact on-disk encoding.
std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(IniFile, ReadsTheWayWindowsDoes) {
  const IniFile ini = IniFile::parse(
      "orphan=before any section\n"
      "[Main]\r\n"
      "  Priority = Highest  \r\n"
      "; a comment=not a key\n"
      "no equals sign\n"
      "priority=second\n"
      "Empty=\n"
      "[main]\n"
      "Later=merged\n");
  // Only one section: names match regardless of case, the later [main] merges into the first and
  // keeps the first spelling, and the orphan line before any section makes none.
  EXPECT_EQ(ini.sectionNames(), std::vector<std::string>{"Main"});
  // Keys also match regardless of case, spaces around key and value are trimmed, and the first of
  // two equal keys wins over "second".
  EXPECT_EQ(ini.read("MAIN", "PRIORITY"), "Highest");
  EXPECT_EQ(ini.read("Main", "Empty"), "");
  EXPECT_EQ(ini.read("Main", "Later"), "merged");
  // A line starting with ';' is a comment even when it holds '=', and a line without '=' is
  // skipped.
  EXPECT_FALSE(ini.read("Main", "; a comment"));
  EXPECT_FALSE(ini.read("Main", "orphan"));
  EXPECT_FALSE(ini.hasSection("Other"));
}

TEST(IniFile, WritesEraseAndKeepOrder) {
  IniFile ini;
  ini.write("Root", "Main", "x");
  ini.write("Filesets", "Spyware", "1");
  ini.write("root", "MAIN", "y");
  // Rewriting "MAIN" in "root" replaces the value in place and keeps the first spellings; lines
  // end in CR LF with a blank line between sections.
  EXPECT_EQ(ini.text(), "[Root]\r\nMain=y\r\n\r\n[Filesets]\r\nSpyware=1\r\n");
  EXPECT_TRUE(ini.eraseKey("ROOT", "main"));
  // The key is already gone, so a second erase returns false.
  EXPECT_FALSE(ini.eraseKey("Root", "main"));
  EXPECT_TRUE(ini.eraseSection("filesets"));
  EXPECT_EQ(ini.text(), "[Root]\r\n");
}

TEST(IniFile, FilesAreCodePage1252OnDisk) {
  test::TempDir dir;
  const fs::path file = dir.path() / "Configuration.ini";
  writeBytes(file, "[Helpers]\r\nFiles=C:\\Caf\xE9\\view.exe\r\n");
  IniFile ini = loadIniFile(file);
  // The 1252 byte is read as its UTF-8 form, and on saving UTF-8 is turned back into 1252, leaving
  // the old line byte for byte as it was.
  EXPECT_EQ(ini.read("Helpers", "Files"), "C:\\Caf\xC3\xA9\\view.exe");
  ini.write("Helpers", "Folders", "\xE2\x82\xAC");  // the euro sign, 0x80 in 1252
  saveIniFile(file, ini);
  EXPECT_EQ(readBytes(file), "[Helpers]\r\nFiles=C:\\Caf\xE9\\view.exe\r\nFolders=\x80\r\n");
}

TEST(IniFile, MissingReadsEmptyButUnreadableThrows) {
  test::TempDir dir;
  // A missing file gives an empty IniFile, while a folder or an oversized file throws
  // IniReadError.
  EXPECT_TRUE(loadIniFile(dir.path() / "absent.ini").sectionNames().empty());

  fs::create_directory(dir.path() / "folder.ini");
  EXPECT_THROW(loadIniFile(dir.path() / "folder.ini"), IniReadError);

  const fs::path huge = dir.path() / "huge.ini";
  writeBytes(huge, "");
  // One byte over kMaxIniFileSize is already refused, and the error text names the file.
  fs::resize_file(huge, kMaxIniFileSize + 1);
  try {
    loadIniFile(huge);
    FAIL() << "a file above the limit was read";
  } catch (const IniReadError& e) {
    EXPECT_NE(std::string(e.what()).find("huge.ini"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kv::config
