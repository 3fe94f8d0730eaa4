// The system tool pages of the window over the demo installation: the
// startup list with its colours, new entries and changes and its two
// dialogs, the helper and control lists, the process and uninstall lists,
// the report page and the problem report page; a picture of each page as
// driven.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>

#include "config/messages.h"
#include "platform/registry.h"
#include "platform/windows_target.h"
#include "rules/list_file.h"
#include "ui/bug_report_page.h"
#include "ui/hosts_page.h"
#include "ui/report_page.h"
#include "ui/startup_page.h"
#include "ui/uninstall_page.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegView;

// The 32-bit Run key under the machine root; the tests append "-", "Services" or a user's SID
// prefix to it to reach the neighbouring keys.
constexpr const char* kRun32 = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// Parent of the per-program Uninstall keys; the uninstall tests put a user's SID in front of it
// for the per-user entries, and they delete its subkeys to empty the list.
constexpr const char* kUninstall = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The demo's one Uninstall entry as its row shows it while not selected.
const QString kFunBarRow = QStringLiteral("FunBar Toolbar\nC:\\Program Files (x86)\\FunBar\\funbar.exe /uninstall");

// Reading a file for its digest may move its last access time on: two
// reports made one after the other differ only there.
std::string withoutAccessDates(const std::string& text) {
  // Copies each line of the text unless it starts with the 19 characters "Date (last access):", so
  // two reports compare equal apart from those lines.
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    // End of the current line, just past its '\n'; a last line without a break ends at the text's
    // end. For "ab\ncd" (size 5): from 0 the break is at 2, so end is 3; from 3 find gives npos,
    // min(npos, 4) + 1 is 5.
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    if (text.compare(at, 19, "Date (last access):") != 0) out.append(text, at, end - at);
    at = end;
  }
  return out;
}

// Fixture for every test here: the window starts with "/advancedmode", and the program folder gets
// two rule files whose entries the tests look up later.
class SystemToolPagesTest : public WindowTest {
 protected:
  // Startup.tnfo is written as plain CRLF text naming FastDial with CONFIRMED=X and Sidebar with
  // CONFIRMED=Y; the startup list colours those two rows from it.
  SystemToolPagesTest()
      : WindowTest({"/advancedmode"}, [](const fs::path& program) {
          std::ofstream(program / "Includes/Startup.tnfo", std::ios::binary)
              << "[FastDial]\r\nFILENAME=dialfast.exe\r\nCONFIRMED=X\r\n"
                 "[Sidebar]\r\nFILENAME=sidebar.exe\r\nCONFIRMED=Y\r\n";
          // The helper list file goes through rules::encodeListFile; its one CLSID entry, marked
          // Confirmed=X, is checked on the helper page and in the reports.
          std::ofstream(program / "Includes/CLSIDs.tvs", std::ios::binary) << rules::encodeListFile(
              "[{D0D0D0D0-1234-4321-ABCD-00000000F00B}]\r\nDescription=FunBar helper\r\nCategory=BHO\r\nConfirmed=X\r\n");
        }) {
    // A fixed size so that every saved picture of the window has the same dimensions.
    window().resize(1000, 680);
  }

  // Looks the page up by object name among window().pages(), makes it the current page and returns
  // it as P. A wrong P makes dynamic_cast on a reference throw std::bad_cast; an unknown name
  // throws std::runtime_error.
  template <typename P = ui::Page>
  P& show(const char* objectName) {
    for (ui::Page* page : window().pages())
      if (page->objectName() == QLatin1String(objectName)) {
        window().showPage(page);
        return dynamic_cast<P&>(*page);
      }
    throw std::runtime_error(std::string("no page ") + objectName);
  }
  // The named tree must exist under the page, since the pointer findChild returns is dereferenced
  // unchecked.
  static QTreeWidget& listOf(ui::Page& page, const char* name) { return *page.findChild<QTreeWidget*>(name); }
  // The row whose column `column` reads `text`; null when none does.
  static QTreeWidgetItem* row(QTreeWidget& list, int column, const QString& text) {
    // A linear scan of the top-level rows only, so the first match wins and child rows are never
    // seen.
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      if (list.topLevelItem(i)->text(column) == text) return list.topLevelItem(i);
    return nullptr;
  }
  // Saves a grab of the widget as name.png in KV_SCREENSHOT_DIR and creates that folder first; if
  // the folder cannot be made, ASSERT_TRUE returns from this void helper before the grab.
  static void save(QWidget& widget, const char* name) {
    const QString folder = QStringLiteral(KV_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
  }
  // Pictures the whole window, whatever page it shows at that moment.
  void picture(const char* name) { save(window(), name); }
  // Reads a value always through the 32-bit registry view, which is where every Run value in these
  // tests is written and checked.
  std::optional<platform::RegValue> runValue(RegRoot root, const std::string& key, const std::string& name) {
    return session().target->registry().value(root, key, name, RegView::View32);
  }
};

// Covers the colour and "new" marks of the startup list, the refresh after a new Run value,
// disabling with a backup, and taking a snapshot.
TEST_F(SystemToolPagesTest, StartupEntriesAreColouredNewOnesMarkedAndADisabledOneMovesWithABackup) {
  auto& page = show<ui::TStartupPage>("tabToolsStartup");
  QTreeWidget& list = listOf(page, "lvToolsStartup");
  // The first visit takes the snapshot: nothing is new yet.
  EXPECT_TRUE(fs::exists(page.snapshotFile()));
  // Column 1 holds the entry name; rows are found by it throughout this file.
  QTreeWidgetItem* dialer = row(list, 1, QStringLiteral("FastDial"));
  ASSERT_NE(dialer, nullptr);
  // Column 6 is the new-entry mark, empty for an entry the first snapshot already holds.
  EXPECT_EQ(dialer->text(6), QString());
  EXPECT_EQ(dialer->background(0).color(), QColor(0xF4, 0xB8, 0xB8));
  ASSERT_NE(row(list, 1, QStringLiteral("Sidebar")), nullptr);
  EXPECT_EQ(row(list, 1, QStringLiteral("Sidebar"))->background(0).color(), QColor(0xC8, 0xF0, 0xC8));
  ASSERT_NE(row(list, 1, QStringLiteral("FunBarTray")), nullptr);
  // FunBarTray is not named in Startup.tnfo, and its row has no background brush at all.
  EXPECT_EQ(row(list, 1, QStringLiteral("FunBarTray"))->background(0).style(), Qt::NoBrush);

  // Written straight into the registry behind the page, so only the refresh below can bring it
  // into the list.
  session().target->registry().setValue(RegRoot::LocalMachine, kRun32,
                                        {"Newcomer", platform::REG_SZ_T, platform::regStringData("C:\\new.exe")},
                                        RegView::View32);
  trigger("tabToolsStartupRefresh");
  QTreeWidgetItem* newcomer = row(list, 1, QStringLiteral("Newcomer"));
  ASSERT_NE(newcomer, nullptr);
  // A value missing from the snapshot is marked "new" in column 6 and shown in bold.
  EXPECT_EQ(newcomer->text(6), QStringLiteral("new"));
  EXPECT_TRUE(newcomer->font(0).bold());

  // The disable action works on the selected rows, so FastDial is selected first.
  row(list, 1, QStringLiteral("FastDial"))->setSelected(true);
  trigger("aToolsRunDisable");
  // Column 2 shows the state. The value leaves Run and reappears under the same key path with "-"
  // appended, and the backup folder must have gained a file.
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

// The four combinations of the dialog's two radio groups, then refused names, browsing for the
// file, and a name the key already holds.
TEST_F(SystemToolPagesTest, NewRunValuesAreWrittenWhereTheDialogSaysAndRefusalsGiveTheReason) {
  auto& page = show<ui::TStartupPage>("tabToolsStartup");
  QTreeWidget& list = listOf(page, "lvToolsStartup");
  const platform::UserProfile* user = session().target->currentUser();
  ASSERT_NE(user, nullptr);
  // The current user's Run key, reached under the Users root through the user's SID.
  const std::string userRun = "\\" + user->sid + kRun32;
  // The all-users button maps to LocalMachine and the current-user button to Users under the SID;
  // RunServices appends "Services" to the Run key name.
  struct Case {
    const char* root;  // radio button
    const char* kind;  // radio button
    const char* name;
    RegRoot where;
    std::string key;
  };
  const Case cases[] = {
      {"rbAllUsers", "rbRun", "Helper", RegRoot::LocalMachine, kRun32},
      {"rbAllUsers", "rbRunServices", "Servant", RegRoot::LocalMachine, std::string(kRun32) + "Services"},
      {"rbCurrentUser", "rbRun", "Tray tool", RegRoot::Users, userRun},
      {"rbCurrentUser", "rbRunServices", "User servant", RegRoot::Users, userRun + "Services"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A quoted path plus an argument, so the test shows the command is stored as typed; for
    // "Helper" it is "\"C:\\Tools\\Helper.exe\" /quiet".
    const std::string command = std::string("\"C:\\Tools\\") + c.name + ".exe\" /quiet";
    driveDialog("aToolsRunNew", [&](QDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Run value"));
      child<QRadioButton>(dialog, c.root).setChecked(true);
      child<QRadioButton>(dialog, c.kind).setChecked(true);
      child<QLineEdit>(dialog, "edName").setText(QString::fromLatin1(c.name));
      child<QLineEdit>(dialog, "edFile").setText(QString::fromStdString(command));
      child<QPushButton>(dialog, "btnOk").click();
    });
    // The value must land in the key the radio buttons chose and keep the REG_SZ type.
    const auto written = runValue(c.where, c.key, c.name);
    ASSERT_TRUE(written) << c.key;
    EXPECT_EQ(written->type, platform::REG_SZ_T);
    EXPECT_EQ(platform::regDataAsString(written->data), command);
    // The page has to read the list again after writing, or the new row would be missing.
    EXPECT_NE(row(list, 1, QString::fromLatin1(c.name)), nullptr) << "the list was not read again";
  }

  // Names that are no file name keep OK disabled and say why; nothing is
  // written.
  const char* const refused[][2] = {
      {"..\\evil", "\"..\""}, {"sub\\dir", "folder separator"}, {"a/b", "folder separator"},
      {"what?", "'?'"}, {"trailing.", "must not end"}, {"", "is empty"}};
  for (const auto& [name, reason] : refused) {
    SCOPED_TRACE(name);
    driveDialog("aToolsRunNew", [&](QDialog& dialog) {
      child<QLineEdit>(dialog, "edFile").setText(QStringLiteral("C:\\Tools\\x.exe"));
      child<QLineEdit>(dialog, "edName").setText(QString::fromLatin1(name));
      EXPECT_FALSE(child<QPushButton>(dialog, "btnOk").isEnabled());
      EXPECT_TRUE(child<QLabel>(dialog, "lblRefusal").text().contains(QString::fromLatin1(reason)))
          << child<QLabel>(dialog, "lblRefusal").text().toStdString();
      // Only one of the refused cases is pictured, to keep a single picture of the dialog.
      if (std::string_view(name) == "what?") save(dialog, "formNewRunValue-refused");
      child<QPushButton>(dialog, "btnCancel").click();
    });
    // An empty name has no value to look up, so it is skipped; every other refused name must be
    // absent from the machine Run key.
    if (*name) {
      EXPECT_FALSE(runValue(RegRoot::LocalMachine, kRun32, name));
    }
  }

  // The linked file is browsed for on the target's drives and named as
  // Windows sees it there; a file elsewhere is refused.
  asker_->answerFile("NewRunValueFile", target() / "Windows" / "System32" / "dialfast.exe");
  driveDialog("aToolsRunNew", [&](QDialog& dialog) {
    child<QPushButton>(dialog, "btnBrowse").click();
    // The edit must show that file as a path on the target's C: drive; the comparison is
    // lower-cased so letter case in the path does not matter.
    EXPECT_EQ(child<QLineEdit>(dialog, "edFile").text().toLower(), QStringLiteral("c:\\windows\\system32\\dialfast.exe"));
    child<QLineEdit>(dialog, "edFile").clear();
    // A file in the test folder outside the target: the edit stays empty and the asker is told
    // why, naming the file.
    asker_->answerFile("NewRunValueFile", dir_.path() / "elsewhere.exe");
    child<QPushButton>(dialog, "btnBrowse").click();
    EXPECT_TRUE(child<QLineEdit>(dialog, "edFile").text().isEmpty());
    ASSERT_FALSE(asker_->told.empty());
    EXPECT_NE(asker_->told.back().find("elsewhere.exe is not on a drive of the target"), std::string::npos)
        << asker_->told.back();
    child<QPushButton>(dialog, "btnCancel").click();
  });

  // A name the key already holds is a failure of the change, told with its
  // reason; the value keeps its command.
  const auto before = runValue(RegRoot::LocalMachine, kRun32, "FastDial");
  ASSERT_TRUE(before);
  const std::size_t told = asker_->told.size();
  driveDialog("aToolsRunNew", [&](QDialog& dialog) {
    child<QRadioButton>(dialog, "rbAllUsers").setChecked(true);
    child<QLineEdit>(dialog, "edName").setText(QStringLiteral("FastDial"));
    child<QLineEdit>(dialog, "edFile").setText(QStringLiteral("C:\\other.exe"));
    child<QPushButton>(dialog, "btnOk").click();
  });
  // Exactly one message is added, and it gives the reason.
  ASSERT_EQ(asker_->told.size(), told + 1);
  EXPECT_NE(asker_->told.back().find("already has a value FastDial"), std::string::npos) << asker_->told.back();
  EXPECT_EQ(runValue(RegRoot::LocalMachine, kRun32, "FastDial"), before);
  picture("tabToolsStartup-new-entries");
}

// Changing a command keeps the value's type, cancelling writes nothing, and a startup shortcut
// fails first without a startup folder and then without its file.
TEST_F(SystemToolPagesTest, ChangeCommandKeepsTheValueTypeAndTellsWhyItFailed) {
  // A REG_EXPAND_SZ value, so the test can show the change does not rewrite it as REG_SZ.
  session().target->registry().setValue(
      RegRoot::LocalMachine, kRun32,
      {"Expander", platform::REG_EXPAND_SZ_T, platform::regStringData("%ProgramFiles%\\old.exe")}, RegView::View32);
  auto& page = show<ui::TStartupPage>("tabToolsStartup");
  QTreeWidget& list = listOf(page, "lvToolsStartup");
  // The change action works on the current item; the check after it catches a missing row.
  list.setCurrentItem(row(list, 1, QStringLiteral("Expander")));
  ASSERT_NE(list.currentItem(), nullptr);
  driveDialog("aToolsRunChange", [&](QDialog& dialog) {
    // The dialog is titled with the value's name, and its edit starts out holding the current
    // data.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Expander"));
    EXPECT_EQ(child<QLabel>(dialog, "lblNewValue").text(), QStringLiteral("Please enter new value:"));
    QLineEdit& command = child<QLineEdit>(dialog, "edCommand");
    EXPECT_EQ(command.text(), QStringLiteral("%ProgramFiles%\\old.exe"));
    command.setText(QStringLiteral("%ProgramFiles%\\new.exe /tray"));
    save(dialog, "formChangeCommand");
    child<QPushButton>(dialog, "btnOk").click();
  });
  const auto changed = runValue(RegRoot::LocalMachine, kRun32, "Expander");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->type, platform::REG_EXPAND_SZ_T);
  EXPECT_EQ(platform::regDataAsString(changed->data), "%ProgramFiles%\\new.exe /tray");
  // Column 3 shows the command, read again after the change.
  EXPECT_EQ(row(list, 1, QStringLiteral("Expander"))->text(3), QStringLiteral("%ProgramFiles%\\new.exe /tray"));
  EXPECT_FALSE(fs::is_empty(session().backupFolder)) << "no backup of the change";

  // Cancel changes nothing.
  list.setCurrentItem(row(list, 1, QStringLiteral("Expander")));
  driveDialog("aToolsRunChange", [&](QDialog& dialog) {
    child<QLineEdit>(dialog, "edCommand").setText(QStringLiteral("C:\\cancelled.exe"));
    child<QPushButton>(dialog, "btnCancel").click();
  });
  EXPECT_EQ(platform::regDataAsString(runValue(RegRoot::LocalMachine, kRun32, "Expander")->data),
            "%ProgramFiles%\\new.exe /tray");

  // A startup shortcut needs the target to name its startup folder; made
  // here and then taken away behind the list's back, it cannot have its
  // target replaced. Each failure is told with its reason.
  const auto addShortcut = [&] {
    driveDialog("aToolsRunNew", [&](QDialog& dialog) {
      child<QRadioButton>(dialog, "rbAllUsers").setChecked(true);
      child<QRadioButton>(dialog, "rbStartupGroup").setChecked(true);
      child<QLineEdit>(dialog, "edName").setText(QStringLiteral("Shortcut"));
      child<QLineEdit>(dialog, "edFile").setText(QStringLiteral("C:\\Tools\\short.exe"));
      child<QPushButton>(dialog, "btnOk").click();
    });
  };
  std::size_t told = asker_->told.size();
  addShortcut();
  ASSERT_EQ(asker_->told.size(), told + 1);
  // Nothing yet names the common startup folder, so the first try fails with that reason.
  EXPECT_NE(asker_->told.back().find("names no startup folder"), std::string::npos) << asker_->told.back();
  // The folder is named in both registry views, so whichever view the page reads finds it.
  for (const RegView view : {RegView::View32, RegView::View64})
    session().target->registry().setValue(
        RegRoot::LocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
        {"Common Startup", platform::REG_SZ_T,
         platform::regStringData("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup")},
        view);
  addShortcut();
  // The startup-group row is named after the shortcut file, with the .lnk extension, and column 3
  // shows the linked file.
  QTreeWidgetItem* shortcut = row(list, 1, QStringLiteral("Shortcut.lnk"));
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ(shortcut->text(3), QStringLiteral("C:\\Tools\\short.exe"));
  std::vector<fs::path> links;
  // The test searches the whole target tree rather than assuming a path, and there must be exactly
  // one such shortcut.
  for (const auto& file : fs::recursive_directory_iterator(target()))
    if (file.path().filename() == "Shortcut.lnk") links.push_back(file.path());
  ASSERT_EQ(links.size(), 1u);
  // The file is removed while its row stays in the list, so the change must fail because the
  // shortcut cannot be read.
  fs::remove(links.front());
  list.setCurrentItem(shortcut);
  told = asker_->told.size();
  driveDialog("aToolsRunChange", [&](QDialog& dialog) {
    child<QLineEdit>(dialog, "edCommand").setText(QStringLiteral("C:\\Tools\\long.exe"));
    child<QPushButton>(dialog, "btnOk").click();
  });
  ASSERT_EQ(asker_->told.size(), told + 1);
  EXPECT_NE(asker_->told.back().find("Shortcut.lnk is no shortcut that can be read"), std::string::npos)
      << asker_->told.back();
}

// Startup export writes a header and the FastDial line; an export into a path that cannot be made
// is told.
TEST_F(SystemToolPagesTest, ExportsWriteTheListAndAFailedSaveIsReported) {
  show("tabToolsStartup");
  const fs::path saved = dir_.path() / "startup.txt";
  asker_->answerFile("tabToolsStartupExport", saved);
  trigger("tabToolsStartupExport");
  std::ifstream in(saved, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\r\n--- Tarvex - Kolvane version: 1.6.2  (build: 20090310) ---\r\n"), std::string::npos) << text;
  // Each entry's line names the root, the key and its view, then the value name.
  EXPECT_NE(text.find("Located: HK_LM:Run (32-bit), FastDial\r\n"), std::string::npos) << text;

  // A file stands where the folder should be.
  std::ofstream(dir_.path() / "taken") << "a file";
  // "taken" is a file, so nothing can be created under "taken/", and the save must fail.
  asker_->answerFile("tabToolsStartupExport", dir_.path() / "taken/startup.txt");
  trigger("tabToolsStartupExport");
  ASSERT_FALSE(asker_->told.empty());
  // rfind(x, 0) == 0 is a starts-with test: the message begins with the WarningMissingRights text
  // and names the file.
  EXPECT_EQ(asker_->told.back().rfind(config::Message("WarningMissingRights"), 0), 0u) << asker_->told.back();
  EXPECT_NE(asker_->told.back().find("startup.txt"), std::string::npos) << asker_->told.back();
}

// The helper list shows the CLSID from the rule file; the control and provider pages only need
// their lists to exist.
TEST_F(SystemToolPagesTest, HelperControlAndProviderPagesListWhatTheTargetHas) {
  ui::Page& helpers = show("tabToolsBHOs");
  // Column 0 holds the CLSID, and column 6 shows the X confirmation from CLSIDs.tvs as text.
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

// The sections of the report follow the page's check boxes; an export can fail and be told, and an
// older saved report can be opened again.
TEST_F(SystemToolPagesTest, TheReportShowsTheSectionsItsBoxesAskForAndReportsAFailedExport) {
  auto& page = show<ui::TReportPage>("tabToolsReport");
  // By default system information is checked and services are not.
  EXPECT_TRUE(page.box("cbReportSysInfo")->isChecked());
  EXPECT_FALSE(page.box("cbReportServices")->isChecked());
  trigger("aToolsReportView");
  QString text = page.memo().toPlainText();
  // The system information section comes as a header line and then the Windows version line of the
  // demo installation.
  EXPECT_TRUE(text.contains(QStringLiteral("\n--- System information ---\nWindows 7 (Build: 7601) Service Pack 1 (6.1.7601)\n")))
      << text.toStdString();
  // The helper's description comes from the CLSIDs.tvs entry written by the fixture.
  EXPECT_TRUE(text.contains(QStringLiteral("       description: FunBar helper")));
  // Neither the unchecked services section nor the clipboard section appears.
  EXPECT_FALSE(text.contains(QStringLiteral("--- System Services ---")));
  EXPECT_FALSE(text.contains(QStringLiteral("--- Clipboard contents ---")));

  page.box("cbReportServices")->setChecked(true);
  trigger("aToolsReportView");
  text = page.memo().toPlainText();
  // Once checked, the services section lists FastDialSvc.
  EXPECT_TRUE(text.contains(QStringLiteral("Service (registry key): FastDialSvc"))) << text.toStdString();
  picture("tabToolsReport-driven");

  const fs::path saved = dir_.path() / "report.txt";
  asker_->answerFile("ToolsReportExport", saved);
  trigger("aToolsReportExport");
  // Any full report is taken to exceed 1000 bytes, so this only checks that the file was really
  // written.
  EXPECT_GT(fs::file_size(saved), 1000u);
  std::ofstream(dir_.path() / "taken") << "a file";
  asker_->answerFile("ToolsReportExport", dir_.path() / "taken/report.txt");
  const std::size_t told = asker_->told.size();
  trigger("aToolsReportExport");
  ASSERT_EQ(asker_->told.size(), told + 1);
  // Here the message must only contain the warning, not start with it.
  EXPECT_NE(asker_->told.back().find(config::Message("WarningMissingRights")), std::string::npos);

  // An earlier report is shown again as it was saved.
  page.box("cbReportServices")->setChecked(false);
  trigger("aToolsReportView");
  asker_->answerFile("ToolsReportOpenOld", saved);
  trigger("aToolsReportOpenOld");
  EXPECT_TRUE(page.memo().toPlainText().contains(QStringLiteral("Service (registry key): FastDialSvc")));
}

// The cleanup list offers only .txt and .log files from the Logs folder of the data folder and
// deletes only the checked ones that still exist.
TEST_F(SystemToolPagesTest, OldReportsAreListedAndTheCheckedOnesDeleted) {
  const fs::path logs = data() / "Logs";
  fs::create_directories(logs);
  // Each file holds its own name; keep.dat is neither .txt nor .log.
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
  // The delete action stays disabled until some row is checked.
  EXPECT_FALSE(cleanup()->isEnabled());
  trigger("aToolsReportOldSelectAll");
  EXPECT_TRUE(cleanup()->isEnabled());
  // c.txt is unchecked, so it must survive the delete.
  row(list, 0, QStringLiteral("c.txt"))->setCheckState(0, Qt::Unchecked);
  // A file gone meanwhile cannot be deleted: its row stays, checked.
  fs::remove(logs / "a.txt");
  trigger("aToolsReportCleanupSelected");
  // b.log is deleted and c.txt and keep.dat remain. The two rows left are a.txt, still checked
  // because it could not be deleted, and the unchecked c.txt.
  EXPECT_FALSE(fs::exists(logs / "b.log"));
  EXPECT_TRUE(fs::exists(logs / "c.txt"));
  EXPECT_TRUE(fs::exists(logs / "keep.dat"));
  ASSERT_EQ(list.topLevelItemCount(), 2);
  EXPECT_EQ(row(list, 0, QStringLiteral("a.txt"))->checkState(0), Qt::Checked);
  EXPECT_NE(row(list, 0, QStringLiteral("c.txt")), nullptr);
  picture("tabToolsReport-cleanup");
}

// The results page saves and copies the full report, which holds the system sections but no
// clipboard section.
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

  // Same trick as before: a file named "taken" blocks the folder of the save path.
  std::ofstream(dir_.path() / "taken") << "a file";
  asker_->answerFile("ResultsSaveToFileFull", dir_.path() / "taken/full.txt");
  trigger("aResultsSaveToFileFull");
  ASSERT_FALSE(asker_->told.empty());
  EXPECT_EQ(asker_->told.back().rfind(config::Message("WarningMissingRights"), 0), 0u) << asker_->told.back();

  // The clipboard gets the report with CRLF between lines; the missing final CRLF is added before
  // the comparison.
  trigger("aResultsCopyToClipboardFull");
  const QString copied = QGuiApplication::clipboard()->text();
  // The same lines, joined without a break after the last.
  EXPECT_EQ(withoutAccessDates(copied.toStdString() + "\r\n"), withoutAccessDates(text));
}

// The problem report needs a description, its sections follow check boxes that are stored as
// settings, and the clipboard's text is added only when asked for and present.
TEST_F(SystemToolPagesTest, TheProblemReportTakesItsSectionsFromTheSettingsAndTheClipboardOnlyWhenAsked) {
  // Set before the page is shown, so its preview can show these words.
  QGuiApplication::clipboard()->setText(QStringLiteral("private clipboard words"));
  auto& page = show<ui::TBugReportPage>("tabBugReport");
  // Every section is asked for at first except the clipboard's text, which
  // the page shows beside its box.
  EXPECT_TRUE(page.box("cbBugReportServices")->isChecked());
  EXPECT_FALSE(page.box("cbBugReportClipboard")->isChecked());
  EXPECT_EQ(page.clipboardPreview().toPlainText(), QStringLiteral("private clipboard words"));

  // Nothing is composed before the problem is described.
  const std::size_t told = asker_->told.size();
  trigger("aBugReportPrepare");
  ASSERT_EQ(asker_->told.size(), told + 1);
  EXPECT_EQ(asker_->told.back(), config::Message("BugReportEmpty"));
  EXPECT_TRUE(page.preview().toPlainText().isEmpty());

  page.description().setPlainText(QStringLiteral("The scan stops at 40%.\nIt happened twice."));
  trigger("aBugReportPrepare");
  QString text = page.preview().toPlainText();
  // The description comes first, then an empty line, then the sections; the preview joins lines
  // with "\n".
  EXPECT_TRUE(text.startsWith(QStringLiteral("The scan stops at 40%.\nIt happened twice.\n\n--- "))) << text.toStdString();
  // All four sections are there by default, and the clipboard words are not.
  for (const char* title : {"System information", "Startup entries list", "Uninstall list", "System Services"})
    EXPECT_TRUE(text.contains(QStringLiteral("\n--- %1 ---\n").arg(QLatin1String(title)))) << title;
  EXPECT_FALSE(text.contains(QStringLiteral("Clipboard contents")));
  EXPECT_FALSE(text.contains(QStringLiteral("private clipboard words")));
  // Known-good helpers stay in: nothing is left out of a problem report.
  EXPECT_TRUE(text.contains(QStringLiteral("       description: FunBar helper")));

  // The boxes are the settings: what is turned off here stays off.
  page.box("cbBugReportServices")->setChecked(false);
  page.box("cbBugReportClipboard")->setChecked(true);
  // Toggling a box alone updates the settings under BugReport, without any action; the defaults
  // passed to ReadSetting are the opposite of the expected values, so a missing key would fail.
  EXPECT_FALSE(session().settings.ReadSetting("BugReport\\IncludeServices", true));
  EXPECT_TRUE(session().settings.ReadSetting("BugReport\\IncludeClipboardText", false));
  trigger("aBugReportPrepare");
  text = page.preview().toPlainText();
  EXPECT_FALSE(text.contains(QStringLiteral("--- System Services ---")));
  // The clipboard section is the last one and holds the clipboard text as it stands.
  EXPECT_TRUE(text.endsWith(QStringLiteral("\n--- Clipboard contents ---\nprivate clipboard words\n"))) << text.toStdString();
  picture("tabBugReport-driven");

  // A clipboard without text gives no section even when asked for.
  QGuiApplication::clipboard()->clear();
  trigger("aBugReportPrepare");
  EXPECT_FALSE(page.preview().toPlainText().contains(QStringLiteral("Clipboard contents")));

  const fs::path saved = dir_.path() / "problem.txt";
  asker_->answerFile("BugReportSave", saved);
  trigger("aBugReportSave");
  std::ifstream in(saved, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The saved file uses CRLF line breaks where the preview used "\n".
  EXPECT_EQ(file.rfind("The scan stops at 40%.\r\nIt happened twice.\r\n\r\n--- ", 0), 0u) << file;
  std::ofstream(dir_.path() / "taken") << "a file";
  asker_->answerFile("BugReportSave", dir_.path() / "taken/problem.txt");
  const std::size_t before = asker_->told.size();
  trigger("aBugReportSave");
  ASSERT_EQ(asker_->told.size(), before + 1);
  EXPECT_EQ(asker_->told.back().rfind(config::Message("WarningMissingRights"), 0), 0u) << asker_->told.back();
  EXPECT_NE(asker_->told.back().find("problem.txt"), std::string::npos) << asker_->told.back();

  // Copy puts the same report on the clipboard, without the final CRLF, as in the results test.
  trigger("aBugReportCopy");
  EXPECT_EQ(withoutAccessDates(QGuiApplication::clipboard()->text().toStdString() + "\r\n"),
            withoutAccessDates(file));
}

// The hosts page lists the active lines, adds the rule list only once, removes entries, and
// restores a backup copy.
TEST_F(SystemToolPagesTest, HostsPageAddsTheListOnceRemovesEntriesAndRestoresACopy) {
  const fs::path etc = target() / "Windows/System32/drivers/etc";
  // The hosts file has a commented line, localhost and one other entry; the list shows two rows,
  // so the commented line is not one of them.
  std::ofstream(etc / "hosts", std::ios::binary | std::ios::trunc)
      << "# 10.0.0.1 commented.example\r\n127.0.0.1 localhost\r\n203.0.113.66 www.bank.example\r\n";
  // One backup copy named with a timestamp; it must appear in the backup menu.
  std::ofstream(etc / "hosts.20090310-120000.backup", std::ios::binary) << "127.0.0.1 earlier.example\r\n";
  // The domain list names a host and a bare address, both encoded through rules::encodeListFile.
  std::ofstream(session().programFolder / "Includes/Domains.tvs", std::ios::binary)
      << rules::encodeListFile("ads.example=Adware\r\n10.9.9.9=Adware\r\n");
  auto& page = show<ui::THostsPage>("tabToolsHosts");
  QTreeWidget& list = listOf(page, "lvHosts");
  ASSERT_EQ(list.topLevelItemCount(), 2);
  // Column 0 is the host name and column 1 the address.
  EXPECT_EQ(list.topLevelItem(1)->text(0) + "=" + list.topLevelItem(1)->text(1),
            QStringLiteral("www.bank.example=203.0.113.66"));
  ASSERT_EQ(page.backupMenu().actions().size(), 1);
  // The menu item shows something other than the bare stamp from the file name.
  EXPECT_NE(page.backupMenu().actions()[0]->text(), QStringLiteral("20090310-120000"));

  // Adding twice gives a single new row, ads.example, so the list goes in only once; the progress
  // bar is hidden once the adding is done.
  trigger("aHostsAdd");
  trigger("aHostsAdd");
  ASSERT_EQ(list.topLevelItemCount(), 3);
  EXPECT_NE(row(list, 0, QStringLiteral("ads.example")), nullptr);
  EXPECT_FALSE(page.findChild<QProgressBar*>(QStringLiteral("pgHosts"))->isVisible());
  picture("tabToolsHosts-driven");

  // The first remove deletes the selected row; the second removes the rule list's entries again.
  row(list, 0, QStringLiteral("www.bank.example"))->setSelected(true);
  trigger("aHostsRemoveSelected");
  EXPECT_EQ(row(list, 0, QStringLiteral("www.bank.example")), nullptr);
  trigger("aHostsRemove");
  EXPECT_EQ(row(list, 0, QStringLiteral("ads.example")), nullptr);

  QAction* earliest = nullptr;
  // The backup's menu item is found by its status tip, which ends with the backup file name.
  for (QAction* item : page.backupMenu().actions())
    if (item->statusTip().endsWith(QStringLiteral("hosts.20090310-120000.backup"))) earliest = item;
  ASSERT_NE(earliest, nullptr);
  const auto copiesBefore = page.backupMenu().actions().size();
  earliest->trigger();
  ASSERT_EQ(list.topLevelItemCount(), 1);
  EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("earlier.example"));
  // The copy put back leaves the menu; the replaced file's copy joins it.
  EXPECT_EQ(page.backupMenu().actions().size(), copiesBefore);
  EXPECT_FALSE(fs::exists(etc / "hosts.20090310-120000.backup"));
  // Nothing may be told along the way; front() is read only if the check fails, and then the list
  // is not empty.
  EXPECT_TRUE(asker_->told.empty()) << asker_->told.front();
}

// A target read from its disk has no running processes, so the page shows a notice, an empty list
// and no kill or resolve actions.
TEST_F(SystemToolPagesTest, TheProcessListSaysTheTargetIsNotRunningAndOffersNothingToEnd) {
  ui::Page& page = show("tabToolsProcesses");
  const auto* notice = page.findChild<QLabel*>("lblNotRunning");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_TRUE(notice->text().contains(QStringLiteral("not running")));
  EXPECT_EQ(page.findChild<QTreeWidget*>("lvToolsProcesses")->topLevelItemCount(), 0);
  for (QAction* action : page.toolBar()->actions()) {
    EXPECT_FALSE(action->text().contains(QStringLiteral("Kill"), Qt::CaseInsensitive)) << action->text().toStdString();
    EXPECT_FALSE(action->text().contains(QStringLiteral("Resolve"), Qt::CaseInsensitive));
  }
  picture("tabToolsProcesses-driven");

  const fs::path saved = dir_.path() / "processes.txt";
  asker_->answerFile("tabToolsProcessesExport", saved);
  trigger("tabToolsProcessesExport");
  std::ifstream in(saved, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The export still writes a file, holding a line that says there is nothing to list and why.
  EXPECT_NE(text.find("(none: the installation is not running, it was read from its disk)\r\n"), std::string::npos)
      << text;
}

// Uninstall entries of the machine and the current user are listed, new ones in bold, a selected
// row shows its report text, and deletion asks first and keeps a backup.
TEST_F(SystemToolPagesTest, UninstallEntriesOfMachineAndUserAreShownNewOnesBoldAndDeletedWithABackup) {
  const platform::UserProfile* user = session().target->currentUser();
  ASSERT_NE(user, nullptr);
  // The current user's Uninstall key under the Users root.
  const std::string userKeyPath = "\\" + user->sid + kUninstall;
  auto& page = show<ui::TUninstallPage>("tabToolsUninstall");
  QTreeWidget& list = listOf(page, "lvToolsUninstall");
  // The first visit takes the snapshot: nothing is new yet.
  EXPECT_TRUE(fs::exists(page.snapshotFile()));
  QTreeWidgetItem* funbar = row(list, 0, kFunBarRow);
  ASSERT_NE(funbar, nullptr);
  EXPECT_FALSE(funbar->font(0).bold());

  platform::Registry& registry = session().target->registry();
  // DisplayName and DisplayVersion under a new UserApp key, written after the first snapshot, so
  // the entry must be new.
  registry.setValue(RegRoot::Users, userKeyPath + "\\UserApp",
                    {"DisplayName", platform::REG_SZ_T, platform::regStringData("User App")}, RegView::View32);
  registry.setValue(RegRoot::Users, userKeyPath + "\\UserApp",
                    {"DisplayVersion", platform::REG_SZ_T, platform::regStringData("9.1")}, RegView::View32);
  trigger("tabToolsUninstallRefresh");
  // An unselected row reads the display name, a line break and the uninstall command; UserApp has
  // no command, so its row ends in "\n".
  QTreeWidgetItem* userApp = row(list, 0, QStringLiteral("User App\n"));
  ASSERT_NE(userApp, nullptr);
  EXPECT_EQ(userApp->text(1), QStringLiteral("9.1"));
  EXPECT_TRUE(userApp->font(0).bold());
  // The tooltip holds the report line: name, version, key name in brackets and the user's SID.
  EXPECT_TRUE(userApp->toolTip(0).startsWith(QStringLiteral("User App 9.1 (UserApp) [user S-1-5-")));

  // The selected entry shows its report lines instead.
  list.setCurrentItem(userApp);
  // Selecting a row swaps its text for the report line, and selecting another row puts the short
  // text back.
  EXPECT_TRUE(userApp->text(0).startsWith(QStringLiteral("User App 9.1 (UserApp) [user ")));
  list.setCurrentItem(row(list, 0, kFunBarRow));
  EXPECT_EQ(userApp->text(0), QStringLiteral("User App\n"));
  picture("tabToolsUninstall-driven");

  // No keeps the entry; Yes deletes its key with a backup.
  list.setCurrentItem(row(list, 0, QStringLiteral("User App\n")));
  // The asker's answer to the delete question decides the outcome: No keeps the key, Yes deletes
  // it.
  asker_->answer("ToolsUninstallDelete", core::Answer::No);
  trigger("aToolsUninstallDelete");
  EXPECT_TRUE(registry.keyExists(RegRoot::Users, userKeyPath + "\\UserApp", RegView::View32));
  asker_->answer("ToolsUninstallDelete", core::Answer::Yes);
  trigger("aToolsUninstallDelete");
  EXPECT_FALSE(registry.keyExists(RegRoot::Users, userKeyPath + "\\UserApp", RegView::View32));
  EXPECT_EQ(row(list, 0, QStringLiteral("User App\n")), nullptr);
  EXPECT_FALSE(fs::is_empty(session().backupFolder)) << "no backup of the deleted key";

  // A key gone behind the list's back: the entry stays and the reason is told.
  funbar = row(list, 0, kFunBarRow);
  ASSERT_NE(funbar, nullptr);
  list.setCurrentItem(funbar);
  // The key is deleted behind the list's back while its row stays current.
  registry.deleteKey(RegRoot::LocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\FunBar",
                     RegView::View32);
  const std::size_t told = asker_->told.size();
  trigger("aToolsUninstallDelete");
  // The list read again is empty then, which is told as well.
  ASSERT_EQ(asker_->told.size(), told + 2);
  // The first of the two messages names the entry and says its key is gone.
  EXPECT_NE(asker_->told[told].find("FunBar was not deleted: "), std::string::npos) << asker_->told[told];
  EXPECT_NE(asker_->told[told].find("is no longer there"), std::string::npos) << asker_->told[told];
  EXPECT_EQ(asker_->told.back(), config::Message("WarningMissingRights"));
}

// When both registry views hold no Uninstall subkeys, showing the page tells that rights may be
// missing.
TEST_F(SystemToolPagesTest, AnEmptyUninstallListTellsThatRightsMayBeMissing) {
  platform::Registry& registry = session().target->registry();
  // Every subkey is deleted in each view; subkeys() is read before each view's deletions begin.
  for (const RegView view : {RegView::View32, RegView::View64})
    for (const std::string& key : registry.subkeys(RegRoot::LocalMachine, kUninstall, view))
      registry.deleteKey(RegRoot::LocalMachine, std::string(kUninstall) + "\\" + key, view);
  show("tabToolsUninstall");
  ASSERT_FALSE(asker_->told.empty());
  EXPECT_EQ(asker_->told.back(), config::Message("WarningMissingRights"));
}

}  // namespace
}  // namespace kv::test
