// The startup program database files and the snapshot that marks new
// startup entries, over the "startuplist" installation.
#include "tools/startup_info.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"
#include "tools/snapshot_file.h"
#include "tools/startup_list.h"
#include "tools_installation.h"

namespace kv::tools {
namespace {

namespace fs = std::filesystem;

// Writes two program database files into a temporary folder: an English one in a single-byte
// encoding with CRLF lines, and a German one in UTF-8 with a byte order mark and LF lines.
class StartupInfoTest : public ::testing::Test {
 protected:
  StartupInfoTest() {
    // "Twice" has two sections, "Pref" names a full path, and "Odd" has a CONFIRMED value that
    // reads as unknown plus a key that does not stop its entry being read.
    std::ofstream(dir_.path() / "Startup.tnfo", std::ios::binary)
        << "; English\r\nFILENAME=before any key\r\n"
           "[Tool]\r\nFILENAME=tool.exe\r\nDESCRIPTION=The &quot;tool&quot; \xE9tude\r\nSOURCE=Forum\r\nCONFIRMED=y\r\n"
           "[Twice]\r\nFILENAME=twice.exe\r\nCONFIRMED=X\r\n[Twice]\r\nFILENAME=twice.exe\r\nCONFIRMED=N\r\n"
           "[Pref]\r\nFILENAME=C:\\Apps\\pref.exe\r\nCONFIRMED=U\r\n"
           "[Odd]\r\nFILENAME=odd.exe\r\nCONFIRMED=maybe\r\nUNKNOWN=passed over\r\n";
    std::ofstream(dir_.path() / "Startup.Deutsch.tnfo", std::ios::binary)
        << "\xEF\xBB\xBF[Tool]\nFILENAME=tool.exe\nDESCRIPTION=Das Werkzeug \xC3\xA4\nCONFIRMED=X\n";
  }
  kv::test::TempDir dir_;
};

TEST_F(StartupInfoTest, LookupsByValueNameAndFileNameWithTheEnglishFileBehindEveryLanguage) {
  TStartupInfoList list(dir_.path());
  struct Case {
    const char* value;
    const char* file;
    const char* language;
    std::size_t matches;
    TStartupCategory category;  // of the first match
    const char* description;
  };
  // Matching ignores case and, as Pref shows, compares only the file name; &quot; and the
  // single-byte text of the English file come back as UTF-8, and a language without a file, like
  // Suomi, is answered from English. Both Twice sections are kept, the first one answering.
  const Case cases[] = {
      {"Tool", "tool.exe", "English", 1, TStartupCategory::scRegular, "The \"tool\" \xC3\xA9tude"},
      {"TOOL", "TOOL.EXE", "English", 1, TStartupCategory::scRegular, "The \"tool\" \xC3\xA9tude"},
      {"Tool", "tool.exe", "Deutsch", 1, TStartupCategory::scMalware, "Das Werkzeug \xC3\xA4"},
      // No German entry: the English one answers.
      {"Pref", "pref.exe", "Deutsch", 1, TStartupCategory::scUserPreference, ""},
      {"Tool", "other.exe", "English", 0, TStartupCategory::scUnknown, ""},
      {"Twice", "twice.exe", "English", 2, TStartupCategory::scMalware, ""},
      {"Odd", "odd.exe", "English", 1, TStartupCategory::scUnknown, ""},
      {"Tool", "tool.exe", "Suomi", 1, TStartupCategory::scRegular, "The \"tool\" \xC3\xA9tude"},
  };
  for (const Case& c : cases) {
    const auto found = list.Lookup(c.value, c.file, c.language);
    ASSERT_EQ(found.size(), c.matches) << c.value << " " << c.language;
    if (found.empty()) continue;
    EXPECT_EQ(found.front()->Category, c.category) << c.value;
    EXPECT_EQ(found.front()->Description, c.description) << c.value;
  }
  // Two matches give no colouring; a single match gives its category.
  EXPECT_FALSE(ColouringOf(list.Lookup("Twice", "twice.exe", "English")).found);
  const StartupColouring pref = ColouringOf(list.Lookup("Pref", "pref.exe", "English"));
  EXPECT_TRUE(pref.found);
  EXPECT_EQ(pref.category, TStartupCategory::scUserPreference);
  // A folder that does not exist gives an empty lookup, not an error.
  EXPECT_TRUE(TStartupInfoList(dir_.path() / "none").Lookup("Tool", "tool.exe", "English").empty());
}

TEST(StartupSnapshotTest, AnEntryAddedAfterTheSnapshotIsNewAndTheSnapshotIsTakenWhenThereIsNone) {
  test::ToolsInstallation installation("startuplist");
  kv::test::TempDir data;
  const fs::path file = data.path() / "Snapshots/System startup.csv";
  TStartupList list(installation.files());
  // With StoreEmptyData off, entries without data stay out of the list and so out of the snapshot.
  list.StoreEmptyData = false;
  list.Refresh();
  // With no file yet, OpenSnapshot writes one from the current list, so nothing in it is new.
  const SnapshotComparison first = OpenSnapshot(list, file);
  ASSERT_TRUE(fs::exists(file));
  for (std::size_t i = 0; i < list.Count(); ++i) EXPECT_FALSE(first.IsNew(list[i])) << list[i].Value;

  installation.target().registry().setValue(
      platform::RegRoot::LocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
      {"Newcomer", platform::REG_SZ_T, platform::regStringData("C:\\Tools\\new comer.exe")}, platform::RegView::View64);
  list.Refresh();
  const SnapshotComparison later = OpenSnapshot(list, file);
  std::vector<std::string> fresh;
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (later.IsNew(list[i])) fresh.push_back(SnapshotLine(list[i]));
  EXPECT_EQ(fresh, (std::vector<std::string>{"\"HK_LM:Run (64-bit)\",Active,Newcomer,\"C:\\Tools\\new comer.exe\""}));

  // Taking the snapshot again makes it old news.
  SaveSnapshot(list, file);
  const SnapshotComparison saved = OpenSnapshot(list, file);
  for (std::size_t i = 0; i < list.Count(); ++i) EXPECT_FALSE(saved.IsNew(list[i])) << list[i].Value;
}

TEST(StartupSnapshotTest, ASnapshotThatCannotBeWrittenIsAnErrorNamingTheFile) {
  test::ToolsInstallation installation("startuplist");
  kv::test::TempDir data;
  // A plain file named Snapshots stands where the folder must be created, so writing fails.
  std::ofstream(data.path() / "Snapshots") << "a file where the folder belongs";
  TStartupList list(installation.files());
  list.Refresh();
  try {
    SaveSnapshot(list, data.path() / "Snapshots/System startup.csv");
    // Reached only if SaveSnapshot returned without throwing.
    ADD_FAILURE() << "saved";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("System startup.csv"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kv::tools
