// The system tool pages of the window over the demo installation: the
// startup list with its colours, new entries and changes, the helper and
// control lists, and the report page; a picture of each page as driven.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QAction>
#include <QTreeWidget>

#include <fstream>

#include "config/messages.h"
#include "platform/registry.h"
#include "rules/list_file.h"
#include "ui/report_page.h"
#include "ui/startup_page.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegView;

constexpr const char* kRun32 = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

class SystemToolPagesTest : public WindowTest {
 protected:
  SystemToolPagesTest()
      : WindowTest({"/advancedmode"}, [](const fs::path& program) {
          std::ofstream(program / "Includes/Startup.tnfo", std::ios::binary)
              << "[FastDial]\r\nFILENAME=dialfast.exe\r\nCONFIRMED=X\r\n"
                 "[Sidebar]\r\nFILENAME=sidebar.exe\r\nCONFIRMED=Y\r\n";
          std::ofstream(program / "Includes/CLSIDs.tvs", std::ios::binary) << rules::encodeListFile(
              "[{D0D0D0D0-1234-4321-ABCD-00000000F00B}]\r\nDescription=FunBar helper\r\nCategory=BHO\r\nConfirmed=X\r\n");
        }) {
    window().resize(1000, 680);
  }

  template <typename P = ui::Page>
  P& show(const char* objectName) {
    for (ui::Page* page : window().pages())
      if (page->objectName() == QLatin1String(objectName)) {
        window().showPage(page);
        return dynamic_cast<P&>(*page);
      }
    throw std::runtime_error(std::string("no page ") + objectName);
  }
  static QTreeWidget& listOf(ui::Page& page, const char* name) { return *page.findChild<QTreeWidget*>(name); }
  // The row whose column `column` reads `text`; null when none does.
  static QTreeWidgetItem* row(QTreeWidget& list, int column, const QString& text) {
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      if (list.topLevelItem(i)->text(column) == text) return list.topLevelItem(i);
    return nullptr;
  }
  void picture(const char* name) {
    const QString folder = QStringLiteral(KV_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(window().grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
  }
};

TEST_F(SystemToolPagesTest, StartupEntriesAreColouredNewOnesMarkedAndADisabledOneMovesWithABackup) {
  auto& page = show<ui::TStartupPage>("tabToolsStartup");
  QTreeWidget& list = listOf(page, "lvToolsStartup");
  // The first visit takes the snapshot: nothing is new yet.
  EXPECT_TRUE(fs::exists(page.snapshotFile()));
  QTreeWidgetItem* dialer = row(list, 1, QStringLiteral("FastDial"));
  ASSERT_NE(dialer, nullptr);
  EXPECT_EQ(dialer->text(6), QString());
  EXPECT_EQ(dialer->background(0).color(), QColor(0xF4, 0xB8, 0xB8));
  ASSERT_NE(row(list, 1, QStringLiteral("Sidebar")), nullptr);
  EXPECT_EQ(row(list, 1, QStringLiteral("Sidebar"))->background(0).color(), QColor(0xC8, 0xF0, 0xC8));
  ASSERT_NE(row(list, 1, QStringLiteral("FunBarTray")), nullptr);
  EXPECT_EQ(row(list, 1, QStringLiteral("FunBarTray"))->background(0).style(), Qt::NoBrush);

  session().target->registry().setValue(RegRoot::LocalMachine, kRun32,
                                        {"Newcomer", platform::REG_SZ_T, platform::regStringData("C:\\new.exe")},
                                        RegView::View32);
  trigger("tabToolsStartupRefresh");
  QTreeWidgetItem* newcomer = row(list, 1, QStringLiteral("Newcomer"));
  ASSERT_NE(newcomer, nullptr);
  EXPECT_EQ(newcomer->text(6), QStringLiteral("new"));
  EXPECT_TRUE(newcomer->font(0).bold());

  row(list, 1, QStringLiteral("FastDial"))->setSelected(true);
  trigger("aToolsRunDisable");
  EXPECT_EQ(row(list, 1, QStringLiteral("FastDial"))->text(2), QStringLiteral("Disabled"));
  const platform::Registry& registry = session().target->registry();
  EXPECT_FALSE(registry.value(RegRoot::LocalMachine, kRun32, "FastDial", RegView::View32));
  EXPECT_TRUE(registry.value(RegRoot::LocalMachine, std::string(kRun32) + "-", "FastDial", RegView::View32));
  EXPECT_FALSE(fs::is_empty(session().backupFolder)) << "no backup of the change";
  picture("tabToolsStartup-driven");

  // Taking the snapshot makes the newcomer old news.
  trigger("aToolsRunSnapshot");
  EXPECT_EQ(row(list, 1, QStringLiteral("Newcomer"))->text(6), QString());
}

TEST_F(SystemToolPagesTest, ExportsWriteTheListAndAFailedSaveIsReported) {
  show("tabToolsStartup");
  const fs::path saved = dir_.path() / "startup.txt";
  asker_->answerFile("tabToolsStartupExport", saved);
  trigger("tabToolsStartupExport");
  std::ifstream in(saved, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\r\n--- Tarvex - Kolvane version: 1.6.2  (build: 20090310) ---\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Located: HK_LM:Run (32-bit), FastDial\r\n"), std::string::npos) << text;

  // A file stands where the folder should be.
  std::ofstream(dir_.path() / "taken") << "a file";
  asker_->answerFile("tabToolsStartupExport", dir_.path() / "taken/startup.txt");
  trigger("tabToolsStartupExport");
  ASSERT_FALSE(asker_->told.empty());
  EXPECT_EQ(asker_->told.back().rfind(config::Message("WarningMissingRights"), 0), 0u) << asker_->told.back();
  EXPECT_NE(asker_->told.back().find("startup.txt"), std::string::npos) << asker_->told.back();
}

TEST_F(SystemToolPagesTest, HelperControlAndProviderPagesListWhatTheTargetHas) {
  ui::Page& helpers = show("tabToolsBHOs");
  QTreeWidgetItem* funbar = row(listOf(helpers, "lvToolsBHOs"), 0, QStringLiteral("{D0D0D0D0-1234-4321-ABCD-00000000F00B}"));
  ASSERT_NE(funbar, nullptr);
  EXPECT_EQ(funbar->text(6), QStringLiteral("Confirmed as malware"));
  picture("tabToolsBHOs-driven");
  ui::Page& controls = show("tabToolsActiveX");
  EXPECT_NE(controls.findChild<QTreeWidget*>("lvToolsActiveX"), nullptr);
  picture("tabToolsActiveX-driven");
  ui::Page& providers = show("tabToolsWinsock");
  EXPECT_NE(providers.findChild<QTreeWidget*>("lvToolsWinsock"), nullptr);
  picture("tabToolsWinsock-driven");
}

TEST_F(SystemToolPagesTest, TheReportShowsTheSectionsItsBoxesAskForAndReportsAFailedExport) {
  auto& page = show<ui::TReportPage>("tabToolsReport");
  EXPECT_TRUE(page.box("cbReportSysInfo")->isChecked());
  EXPECT_FALSE(page.box("cbReportServices")->isChecked());
  trigger("aToolsReportView");
  QString text = page.memo().toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("\n--- System information ---\nWindows 7 (Build: 7601) Service Pack 1 (6.1.7601)\n")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("       description: FunBar helper")));
  EXPECT_FALSE(text.contains(QStringLiteral("--- System Services ---")));
  EXPECT_FALSE(text.contains(QStringLiteral("--- Clipboard contents ---")));

  page.box("cbReportServices")->setChecked(true);
  trigger("aToolsReportView");
  text = page.memo().toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("Service (registry key): FastDialSvc"))) << text.toStdString();
  picture("tabToolsReport-driven");

  const fs::path saved = dir_.path() / "report.txt";
  asker_->answerFile("ToolsReportExport", saved);
  trigger("aToolsReportExport");
  EXPECT_GT(fs::file_size(saved), 1000u);
  std::ofstream(dir_.path() / "taken") << "a file";
  asker_->answerFile("ToolsReportExport", dir_.path() / "taken/report.txt");
  const std::size_t told = asker_->told.size();
  trigger("aToolsReportExport");
  ASSERT_EQ(asker_->told.size(), told + 1);
  EXPECT_NE(asker_->told.back().find(config::Message("WarningMissingRights")), std::string::npos);

  // An earlier report is shown again as it was saved.
  page.box("cbReportServices")->setChecked(false);
  trigger("aToolsReportView");
  asker_->answerFile("ToolsReportOpenOld", saved);
  trigger("aToolsReportOpenOld");
  EXPECT_TRUE(page.memo().toPlainText().contains(QStringLiteral("Service (registry key): FastDialSvc")));
}

TEST_F(SystemToolPagesTest, OldReportsAreListedAndTheCheckedOnesDeleted) {
  const fs::path logs = data() / "Logs";
  fs::create_directories(logs);
  for (const char* name : {"a.txt", "b.log", "c.txt", "keep.dat"}) std::ofstream(logs / name) << name;
  auto& page = show<ui::TReportPage>("tabToolsReport");
  trigger("aToolsReportCleanup");
  QTreeWidget& list = page.cleanupList();
  QStringList names;
  for (int i = 0; i < list.topLevelItemCount(); ++i) names.push_back(list.topLevelItem(i)->text(0));
  // Text files first, then logs; what else lies there is not offered.
  ASSERT_EQ(names.size(), 3);
  EXPECT_EQ(names.last(), QStringLiteral("b.log"));
  const auto cleanup = [this] { return window().findChild<QAction*>("aToolsReportCleanupSelected"); };
  EXPECT_FALSE(cleanup()->isEnabled());
  trigger("aToolsReportOldSelectAll");
  EXPECT_TRUE(cleanup()->isEnabled());
  row(list, 0, QStringLiteral("c.txt"))->setCheckState(0, Qt::Unchecked);
  // A file gone meanwhile cannot be deleted: its row stays, checked.
  fs::remove(logs / "a.txt");
  trigger("aToolsReportCleanupSelected");
  EXPECT_FALSE(fs::exists(logs / "b.log"));
  EXPECT_TRUE(fs::exists(logs / "c.txt"));
  EXPECT_TRUE(fs::exists(logs / "keep.dat"));
  ASSERT_EQ(list.topLevelItemCount(), 2);
  EXPECT_EQ(row(list, 0, QStringLiteral("a.txt"))->checkState(0), Qt::Checked);
  EXPECT_NE(row(list, 0, QStringLiteral("c.txt")), nullptr);
  picture("tabToolsReport-cleanup");
}

TEST_F(SystemToolPagesTest, TheResultsPageSavesAndCopiesTheFullReport) {
  show("tabResults");
  const fs::path saved = dir_.path() / "full.txt";
  asker_->answerFile("ResultsSaveToFileFull", saved);
  trigger("aResultsSaveToFileFull");
  std::ifstream in(saved, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // No scan yet: the program's files stand in for the results.
  EXPECT_EQ(text.rfind("\r\n--- Tarvex - Kolvane version: 1.6.2  (build: 20090310) ---\r\n", 0), 0u) << text;
  for (const char* title : {"System information", "Uninstall list", "System Services"})
    EXPECT_NE(text.find(std::string("\r\n--- ") + title + " ---\r\n"), std::string::npos) << title;
  EXPECT_EQ(text.find("--- Clipboard contents ---"), std::string::npos);

  std::ofstream(dir_.path() / "taken") << "a file";
  asker_->answerFile("ResultsSaveToFileFull", dir_.path() / "taken/full.txt");
  trigger("aResultsSaveToFileFull");
  ASSERT_FALSE(asker_->told.empty());
  EXPECT_EQ(asker_->told.back().rfind(config::Message("WarningMissingRights"), 0), 0u) << asker_->told.back();

  trigger("aResultsCopyToClipboardFull");
  const QString copied = QGuiApplication::clipboard()->text();
  // The same lines, joined without a break after the last.
  EXPECT_EQ(copied.toStdString() + "\r\n", text);
}

}  // namespace
}  // namespace kv::test
