// Browser helper objects and ActiveX controls of the "startuplist"
// installation: what the lists read, their report lines, and their changes
// checked in the hive files as they are on disk afterwards.
#include "tools/clsid_lists.h"

#include <gtest/gtest.h>

#include "tools_installation.h"

namespace kv::tools {
namespace {

using platform::RegRoot;
using platform::RegView;

std::string guid(int n) { return "{0000000" + std::to_string(n) + "-0000-0000-0000-00000000000" + std::to_string(n) + "}"; }

class ClsidListsTest : public ::testing::Test {
 protected:
  ClsidListsTest() : installation_("startuplist") { refresh(); }

  void refresh() {
    manager_ = std::make_unique<TCLSIDManager>(installation_.files(), &database_);
    manager_->Refresh();
  }
  void reopen() {
    manager_.reset();
    installation_.reopen();
    refresh();
  }
  std::size_t bho(int n) {
    for (std::size_t i = 0; i < manager_->BHOs().Count(); ++i)
      if (manager_->BHOs()[i].CLSID == guid(n)) return i;
    ADD_FAILURE() << "no helper " << n;
    return 0;
  }
  std::size_t dpf(int n, bool enabled) {
    for (std::size_t i = 0; i < manager_->DPFs().Count(); ++i)
      if (manager_->DPFs()[i].CLSID == guid(n) && manager_->DPFs()[i].Enabled == enabled) return i;
    ADD_FAILURE() << "no control " << n;
    return 0;
  }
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
  EXPECT_NE(std::find(lines.begin(), lines.end(), "          Filesize:                  4"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "              Path: C:\\Windows\\System32\\"), lines.end());
}

TEST_F(ClsidListsTest, ALegitimateHelperIsLeftOutOfTheReportThatSkipsHarmlessOnesAControlNever) {
  database_.Load({"[" + guid(1) + "]", "Category=BHO", "Confirmed=L", "[" + guid(5) + "]", "Category=CodeStoreDB",
                  "Confirmed=L"});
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
  EXPECT_EQ(library(1)->type, platform::REG_EXPAND_SZ_T);
  EXPECT_EQ(platform::regDataAsString(library(1)->data), "%SystemRoot%\\System32\\evil.dll__BHODemonDisabled");
  EXPECT_FALSE(manager_->BHOs()[bho(1)].Enabled);

  ASSERT_TRUE(manager_->SetBHOEnabled(installation_.target(), installation_.backups(), bho(3), true).done);
  reopen();
  EXPECT_EQ(platform::regDataAsString(library(3)->data), "C:\\Tools\\tool.exe");
  EXPECT_TRUE(manager_->BHOs()[bho(3)].Enabled);
  // Nothing to mark: refused, the entry stays as it was.
  EXPECT_FALSE(manager_->SetBHOEnabled(installation_.target(), installation_.backups(), bho(2), true).done);
  EXPECT_FALSE(manager_->BHOs()[bho(2)].Enabled);
}

TEST_F(ClsidListsTest, ControlsMoveTheirWholeSubtreeAndRefuseATakenDestination) {
  const std::string enabled = "\\SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\";
  const std::string disabled = "\\SOFTWARE\\Microsoft\\Code Store Database\\Disabled Distribution Units\\";
  ASSERT_TRUE(manager_->SetDPFEnabled(installation_.target(), installation_.backups(), dpf(5, true), false).done);
  const ToolChange clash = manager_->SetDPFEnabled(installation_.target(), installation_.backups(), dpf(7, true), false);
  EXPECT_FALSE(clash.done);
  EXPECT_TRUE(manager_->DPFs()[dpf(7, true)].Enabled);
  reopen();
  EXPECT_FALSE(keyExists(enabled + guid(5)));
  EXPECT_EQ(installation_.target().registry().stringValue(RegRoot::LocalMachine,
                                                          disabled + guid(5) + "\\DownloadInformation", "CODEBASE",
                                                          RegView::View64),
            "http://evil.example/x.cab");
  EXPECT_TRUE(keyExists(disabled + guid(5) + "\\Contains\\Files"));
  EXPECT_TRUE(keyExists(enabled + guid(7)));
  EXPECT_TRUE(keyExists(disabled + guid(7)));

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

}  // namespace
}  // namespace kv::tools
