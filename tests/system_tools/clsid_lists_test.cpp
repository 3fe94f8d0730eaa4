// Browser helper objects and ActiveX controls of the "startuplist"
// installation: what the lists read, their report lines, and their changes
// checked in the hive files as they are on disk afterwards.
#include "tools/clsid_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/file_time.h"
#include "mingw_library.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"
#include "tools_installation.h"

namespace kv::tools {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegView;

// Builds a test GUID from one digit: 1 gives "{00000001-0000-0000-0000-000000000001}". Only
// one-digit numbers keep the field widths.
std::string guid(int n) { return "{0000000" + std::to_string(n) + "-0000-0000-0000-00000000000" + std::to_string(n) + "}"; }

class ClsidListsTest : public ::testing::Test {
 protected:
  // Every test starts from the "startuplist" installation with a manager that has already read it.
  ClsidListsTest() : installation_("startuplist") { refresh(); }

  // A new manager reads the registry again, so its lists reflect every change made so far.
  // database_ is passed by pointer and outlives the manager.
  void refresh() {
    manager_ = std::make_unique<TCLSIDManager>(installation_.files(), &database_);
    manager_->Refresh();
  }
  // The manager is released before the installation reopens. The lists are then rebuilt from the
  // hive files as saved on disk, not from state kept in memory.
  void reopen() {
    manager_.reset();
    installation_.reopen();
    refresh();
  }
  // The helper is looked up by GUID rather than by position. A miss records a failure and returns
  // 0 so the test can continue.
  std::size_t bho(int n) {
    for (std::size_t i = 0; i < manager_->BHOs().Count(); ++i)
      if (manager_->BHOs()[i].CLSID == guid(n)) return i;
    ADD_FAILURE() << "no helper " << n;
    return 0;
  }
  // A control can be listed both enabled and disabled (control 7 is), so the match needs both the
  // GUID and the state.
  std::size_t dpf(int n, bool enabled) {
    for (std::size_t i = 0; i < manager_->DPFs().Count(); ++i)
      if (manager_->DPFs()[i].CLSID == guid(n) && manager_->DPFs()[i].Enabled == enabled) return i;
    ADD_FAILURE() << "no control " << n;
    return 0;
  }
  // Reads the unnamed value of the class's InprocServer32 key in the 64-bit view, where helper n's
  // library path is kept.
  std::optional<platform::RegValue> library(int n) {
    return installation_.target().registry().value(
        RegRoot::LocalMachine, "\\SOFTWARE\\Classes\\CLSID\\" + guid(n) + "\\InprocServer32", "", RegView::View64);
  }
  bool keyExists(const std::string& key) {
    return installation_.target().registry().keyExists(RegRoot::LocalMachine, key, RegView::View64);
  }

  test::ToolsInstallation installation_;
  rules::TCLSIDList database_;
  std::unique_ptr<TCLSIDManager> manager_;
};

TEST_F(ClsidListsTest, HelpersOfBothViewsWithTheirLibrariesAndEnabledState) {
  TBHOList& list = manager_->BHOs();
  ASSERT_EQ(list.Count(), 4u);
  const TBHOItem& evil = list[bho(1)];
  EXPECT_EQ(evil.Caption(), "Evil Helper");
  EXPECT_TRUE(evil.Enabled);
  EXPECT_EQ(evil.ViewMark, "64-bit");
  EXPECT_EQ(evil.CompleteFilename(installation_.files()), "C:\\Windows\\System32\\evil.dll");
  // No library: listed with an empty file name, and disabled.
  EXPECT_EQ(list[bho(2)].Filename, "");
  EXPECT_FALSE(list[bho(2)].Enabled);
  EXPECT_EQ(list[bho(2)].Caption(), "No library");
  // Disabled by another tool's mark.
  EXPECT_FALSE(list[bho(3)].Enabled);
  EXPECT_EQ(list[bho(3)].CompleteFilename(installation_.files()), "C:\\Tools\\tool.exe");
  EXPECT_EQ(list[bho(4)].ViewMark, "32-bit");
  EXPECT_EQ(list[bho(4)].Filename, "C:\\Windows\\System32\\helper.dll");

  // The first four report lines are the header: GUID with caption, location with view, helper name
  // and class name, each label right-aligned to one column.
  std::vector<std::string> lines;
  evil.ReportLines(lines, installation_.files());
  EXPECT_EQ(lines[0], guid(1) + " (Evil Helper)");
  EXPECT_EQ(lines[1], "          location: HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                      "Browser Helper Objects (64-bit)");
  EXPECT_EQ(lines[2], "          BHO name: Evil Helper");
  EXPECT_EQ(lines[3], "        CLSID name: Evil class");
  const std::string md5 = installation_.files().md5("C:\\Windows\\System32\\evil.dll");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "               MD5: " + md5.substr(0, 18) + md5.substr(18)),
            lines.end());
  // The fixture's evil.dll is 4 bytes long, as the expected line shows.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "          Filesize:                  4"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "              Path: C:\\Windows\\System32\\"), lines.end());
}

TEST_F(ClsidListsTest, ALegitimateHelperIsLeftOutOfTheReportThatSkipsHarmlessOnesAControlNever) {
  // Gives helper 1 and control 5 database entries with the same Confirmed value. With them, the
  // report called with (true, false) leaves out helper 1, keeps helper 4, which has no entry, and
  // still lists control 5.
  database_.Load({"[" + guid(1) + "]", "Category=BHO", "Confirmed=L", "[" + guid(5) + "]", "Category=CodeStoreDB",
                  "Confirmed=L"});
  // The manager takes the database when it is built, so the new entries need a fresh manager.
  refresh();
  const auto helpers = manager_->BHOs().ReportLines(installation_.files(), true, false);
  EXPECT_EQ(std::count(helpers.begin(), helpers.end(), guid(1) + " (Evil Helper)"), 0);
  EXPECT_EQ(std::count(helpers.begin(), helpers.end(), guid(4) + " (Old Helper)"), 1);
  const auto controls = manager_->DPFs().ReportLines(installation_.files(), true, false);
  EXPECT_EQ(std::count(controls.begin(), controls.end(), guid(5) + " (Evil Control)"), 1);
}

TEST_F(ClsidListsTest, DisablingTwiceMarksOnceAndKeepsTheExpandableType) {
  ASSERT_TRUE(manager_->SetBHOEnabled(installation_.target(), installation_.backups(), bho(1), false).done);
  // A stale list still taking it for enabled must not add the mark again.
  refresh();
  ASSERT_TRUE(manager_->SetBHOEnabled(installation_.target(), installation_.backups(), bho(1), false).done);
  reopen();
  // After reopening, the library value keeps type REG_EXPAND_SZ and its unexpanded %SystemRoot%
  // text, with the disabled suffix appended exactly once despite two disable calls.
  EXPECT_EQ(library(1)->type, platform::REG_EXPAND_SZ_T);
  EXPECT_EQ(platform::regDataAsString(library(1)->data), "%SystemRoot%\\System32\\evil.dll__BHODemonDisabled");
  EXPECT_FALSE(manager_->BHOs()[bho(1)].Enabled);

  // Helper 3 carries another tool's mark. Enabling strips it and leaves the plain path.
  ASSERT_TRUE(manager_->SetBHOEnabled(installation_.target(), installation_.backups(), bho(3), true).done);
  reopen();
  EXPECT_EQ(platform::regDataAsString(library(3)->data), "C:\\Tools\\tool.exe");
  EXPECT_TRUE(manager_->BHOs()[bho(3)].Enabled);
  // Nothing to mark: refused, the entry stays as it was.
  EXPECT_FALSE(manager_->SetBHOEnabled(installation_.target(), installation_.backups(), bho(2), true).done);
  EXPECT_FALSE(manager_->BHOs()[bho(2)].Enabled);
}

// Disabling moves a control's key from Distribution Units to Disabled Distribution Units with all
// its subkeys and values. It is refused when the destination key already exists.
TEST_F(ClsidListsTest, ControlsMoveTheirWholeSubtreeAndRefuseATakenDestination) {
  const std::string enabled = "\\SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\";
  const std::string disabled = "\\SOFTWARE\\Microsoft\\Code Store Database\\Disabled Distribution Units\\";
  ASSERT_TRUE(manager_->SetDPFEnabled(installation_.target(), installation_.backups(), dpf(5, true), false).done);
  // Control 7 exists under both keys, so its destination is taken; the list entry stays enabled.
  const ToolChange clash = manager_->SetDPFEnabled(installation_.target(), installation_.backups(), dpf(7, true), false);
  EXPECT_FALSE(clash.done);
  EXPECT_TRUE(manager_->DPFs()[dpf(7, true)].Enabled);
  reopen();
  // On disk, control 5 has left the enabled key and taken its DownloadInformation value and nested
  // Contains\Files key along. The refused move of control 7 left both of its keys in place.
  EXPECT_FALSE(keyExists(enabled + guid(5)));
  EXPECT_EQ(installation_.target().registry().stringValue(RegRoot::LocalMachine,
                                                          disabled + guid(5) + "\\DownloadInformation", "CODEBASE",
                                                          RegView::View64),
            "http://evil.example/x.cab");
  EXPECT_TRUE(keyExists(disabled + guid(5) + "\\Contains\\Files"));
  EXPECT_TRUE(keyExists(enabled + guid(7)));
  EXPECT_TRUE(keyExists(disabled + guid(7)));

  // Re-enabling moves control 5 back with its subtree. Removing disabled control 6 deletes its
  // key, and removing helper 1 drops it from the list.
  ASSERT_TRUE(manager_->SetDPFEnabled(installation_.target(), installation_.backups(), dpf(5, false), true).done);
  ASSERT_TRUE(manager_->RemoveDPF(installation_.target(), installation_.backups(), dpf(6, false)).done);
  ASSERT_TRUE(manager_->RemoveBHO(installation_.target(), installation_.backups(), bho(1)).done);
  reopen();
  EXPECT_TRUE(keyExists(enabled + guid(5) + "\\Contains\\Files"));
  EXPECT_FALSE(keyExists(disabled + guid(6)));
  // The helper goes, its class key stays.
  EXPECT_EQ(manager_->BHOs().Count(), 3u);
  EXPECT_TRUE(library(1));
}

// The report's file lines of a helper whose library is a real PE library,
// its times set, read in UTC.
TEST(ClsidFileDetailsTest, AnExistingLibraryGivesItsDatesAttributesAndDigests) {
  // Copies a real PE library over helper 4's file before the installation is opened, so the report
  // reads real file details.
  test::ToolsInstallation installation("startuplist", [](const fs::path& drive, const fs::path&) {
    fs::copy_file(kv::test::realFixturesDir() / "pe/wrc-test-wevt_template.dll", drive / "Windows/System32/helper.dll",
                  fs::copy_options::overwrite_existing);
  });
  const std::string library = "C:\\Windows\\System32\\helper.dll";
  // Builds file times from Unix seconds. The three stamps are 43200 seconds apart, the same
  // half-day steps as between the expected dates.
  const auto at = [](std::int64_t unixSeconds) { return platform::fileTimeFromUnix(unixSeconds, 0); };
  ASSERT_TRUE(installation.files().ops().setTimes(library, {at(1236643200), at(1236686400), at(1236729600)}));
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // With TZ set to UTC just before, the report's local-time dates equal the stamps above on any
  // machine. A null database is accepted here.
  TCLSIDManager manager(installation.files(), nullptr);
  manager.Refresh();
  const TBHOList& list = manager.BHOs();
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (list[i].CLSID == guid(4)) list[i].ReportLines(lines, installation.files());
  ASSERT_GE(lines.size(), 4u);
  // Skips the four header lines so only file details are compared. The final empty string is the
  // blank line that ends the entry.
  const std::vector<std::string> details(lines.begin() + 4, lines.end());
  EXPECT_EQ(details, (std::vector<std::string>{"              Path: C:\\Windows\\System32\\",
                                               "         Long name:         helper.dll",
                                               "    Date (created): 2009-03-10 00:00:00",
                                               "Date (last access): 2009-03-11 00:00:00",
                                               " Date (last write): 2009-03-10 12:00:00",
                                               "          Filesize:               9216",
                                               "        Attributes:          readonly ",
                                               "               MD5: 389330EE00E57F0A163551BC8D6BCDE7",
                                               "             CRC32:           1A8ADFCC",
                                               ""}));
}

TEST(ClsidFileDetailsTest, ALibraryWithAVersionResourceGivesItsFixedFileVersion) {
  kv::test::TempDir work;
  const auto built = test::buildResourceLibrary(work.path(), "versioned.dll",
                                                "1 VERSIONINFO\nFILEVERSION 2,5,7,1234\nPRODUCTVERSION 9,9,9,9\n"
                                                "BEGIN\nEND\n");
  // built is empty when the resource library cannot be produced; the test is then skipped rather
  // than failed.
  if (!built) GTEST_SKIP() << "binutils-mingw-w64-x86-64 is not installed";
  test::ToolsInstallation installation("startuplist", [&](const fs::path& drive, const fs::path&) {
    fs::copy_file(*built, drive / "Windows/System32/helper.dll", fs::copy_options::overwrite_existing);
  });
  TCLSIDManager manager(installation.files(), nullptr);
  manager.Refresh();
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < manager.BHOs().Count(); ++i)
    if (manager.BHOs()[i].CLSID == guid(4)) manager.BHOs()[i].ReportLines(lines, installation.files());
  // The version line comes from FILEVERSION; PRODUCTVERSION differs and must not appear.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "           Version:         2.5.7.1234"), lines.end());
}

}  // namespace
}  // namespace kv::tools
