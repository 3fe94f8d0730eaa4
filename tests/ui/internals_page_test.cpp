// The system internals page over an installation with entries naming gone
// files: the check fills the list, the repair dialog gives one entry a new
// path and deletes another, a repair that fails keeps its row with the
// reason, and an excluded entry is written to the list file and stays out
// of the next check; a picture of the page and of the dialog.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <deque>
#include <fstream>
#include <sstream>

#include "platform/registry.h"
#include "platform/shell_link.h"
#include "platform/windows_target.h"
#include "support/built_installations.h"
#include "ui/internals_page.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;

// Prefix of the key whose per-program subkeys the repaired path is read back from; the test
// appends the program's file name.
constexpr const char* kAppPaths = "\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// Builds a shell link whose only set field is the target, and writes its serialized bytes as the
// file.
void writeLink(const fs::path& file, const std::string& target) {
  platform::ShellLink link;
  link.target = target;
  const auto bytes = platform::writeShellLink(link, 1252);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

class InternalsPageTest : public WindowTest {
 protected:
  InternalsPageTest()
      : WindowTest({"/advancedmode"}, [](const fs::path& program) {
          const fs::path target = program.parent_path() / "target";
          fs::remove_all(target);
          copyBuiltInstallation(imageDescription("internals"), target);
          writeLink(target / "Users/Public/Desktop/gone.lnk", "C:\\gone.exe");
        }) {
    // Shows the page whose object name matches and keeps a pointer to it. page_ stays null when no
    // page matches, which each test asserts first.
    window().resize(1000, 680);
    for (ui::Page* page : window().pages())
      if (page->objectName() == QLatin1String("tabToolsSystemInternals")) {
        window().showPage(page);
        page_ = dynamic_cast<ui::TSystemInternalsPage*>(page);
      }
  }

  QTreeWidget& list() { return page_->list(); }
  // Collects column n of every top-level row, in list order.
  QStringList column(int n) {
    QStringList out;
    for (int i = 0; i < list().topLevelItemCount(); ++i) out << list().topLevelItem(i)->text(n);
    return out;
  }
  // Returns the first top-level row with this caption, or nullptr.
  QTreeWidgetItem* row(const QString& caption) {
    for (int i = 0; i < list().topLevelItemCount(); ++i)
      if (list().topLevelItem(i)->text(0) == caption) return list().topLevelItem(i);
    return nullptr;
  }
  // Saves a grab of the widget as <name>.png in the screenshot folder. A failed ASSERT here
  // returns from this helper only, not from the test.
  void picture(QWidget& widget, const char* name) {
    const QString folder = QStringLiteral(KV_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
  }
  // Triggers `action` and hands each modal dialog it opens, in turn, to the
  // next of `drivers`.
  void driveDialogs(const char* action, std::deque<std::function<void(QDialog&)>> drivers) {
    // The polling timer is needed because each modal dialog runs its own event loop inside
    // trigger(), which returns only after the action has finished.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // Each dialog is a new object, though it may reuse the last one's address.
      if (!dialog || dialog->property("driven").toBool() || drivers.empty()) return;
      dialog->setProperty("driven", true);
      auto drive = std::move(drivers.front());
      drivers.pop_front();
      drive(*dialog);
      // A driver that left its dialog open gets it rejected, so the action is not stuck waiting
      // for that dialog.
      if (dialog->isVisible()) dialog->reject();
    });
    poll.start(10);
    trigger(action);
    // Drivers still queued when the action returns mean fewer dialogs opened than expected.
    EXPECT_TRUE(drivers.empty()) << drivers.size() << " dialogs did not open";
  }
  // Looks the button up by object name. A missing button fails the test and returns from this
  // helper before the click.
  static void click(QDialog& dialog, const char* button) {
    auto* found = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_TRUE(found) << button;
    found->click();
  }
  static void typePath(QDialog& dialog, const QString& path) {
    // Sets the path combo's edit text directly, as if the user had typed it.
    dialog.findChild<QComboBox*>(QStringLiteral("editPath"))->setEditText(path);
  }

  ui::TSystemInternalsPage* page_ = nullptr;
};

TEST_F(InternalsPageTest, CheckListsTheEntriesAndTheDialogRepairsTheCheckedOnes) {
  ASSERT_TRUE(page_);
  trigger("aToolsSystemInternalsCheck");
  // The check yields these eight rows in this order; two of them have empty captions.
  EXPECT_EQ(column(0), (QStringList{"C:\\Apps\\gone.exe", "unnamed.exe", "lost.hlp", "C:\\gone.exe (gone.lnk)", "", "",
                                    "C:\\Apps\\old.dll", "C:\\Apps\\Gone\\uninstall.exe /S"}));
  EXPECT_EQ(column(1)[3], "Broken link");
  // Row 4 is one of the empty captions; its tooltip names the full registry value it stands for.
  EXPECT_EQ(list().topLevelItem(4)->toolTip(0), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Lost");
  picture(window(), "tabToolsSystemInternals-checked");

  // Only the three rows checked below are repaired. They reach the dialogs in list order:
  // gone.exe, lost.hlp, then old.dll.
  trigger("aToolsSystemInternalsDeSelectAll");
  row("C:\\Apps\\gone.exe")->setCheckState(0, Qt::Checked);
  row("lost.hlp")->setCheckState(0, Qt::Checked);
  row("C:\\Apps\\old.dll")->setCheckState(0, Qt::Checked);
  // The help file's entry vanishes behind the list's back: its repair fails.
  session().target->registry().deleteValue(RegRoot::LocalMachine, "\\Software\\Microsoft\\Windows\\Help", "lost.hlp");
  // The first driver handles gone.exe. OK stays disabled while the path names a missing file, and
  // becomes enabled once a path such as good.exe is typed in. The second and third drivers delete
  // lost.hlp and old.dll.
  driveDialogs("aToolsSystemInternalsFix",
               {[&](QDialog& dialog) {
                  auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("buttonOK"));
                  EXPECT_FALSE(ok->isEnabled()) << "OK with a missing file";
                  typePath(dialog, "C:\\Apps\\");
                  click(dialog, "buttonSearch");
                  typePath(dialog, "C:\\Apps\\good.exe");
                  EXPECT_TRUE(ok->isEnabled());
                  picture(dialog, "TformPathDialog");
                  click(dialog, "buttonOK");
                },
                [&](QDialog& dialog) { click(dialog, "buttonDelete"); },
                [&](QDialog& dialog) { click(dialog, "buttonDelete"); }});
  // Of the eight rows the two successful repairs are gone, leaving six. The failed repair keeps
  // its row, with the reason in column 2.
  const QStringList left = column(0);
  EXPECT_FALSE(left.contains("C:\\Apps\\gone.exe"));
  EXPECT_FALSE(left.contains("C:\\Apps\\old.dll"));
  QTreeWidgetItem* failed = row("lost.hlp");
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->text(2).contains("no longer there")) << failed->text(2).toStdString();
  EXPECT_EQ(left.size(), 6);
  picture(window(), "tabToolsSystemInternals-repaired");

  // A second target opened over the same installation shows that the changes reached the stored
  // registry, not only the session's copy.
  const platform::WindowsTarget reopened({target(), {}, "", dir_.path() / "copies"});
  // The empty value name reads the key's default value, which now holds the path typed into the
  // dialog.
  EXPECT_EQ(reopened.registry().stringValue(RegRoot::LocalMachine, std::string(kAppPaths) + "gone.exe", ""),
            "C:\\Apps\\good.exe");
  EXPECT_FALSE(reopened.registry().value(RegRoot::LocalMachine,
                                         "\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDlls", "C:\\Apps\\old.dll"));
}

TEST_F(InternalsPageTest, AnExcludedEntryIsWrittenToTheListAndLeftOutNextTime) {
  ASSERT_TRUE(page_);
  trigger("aToolsSystemInternalsCheck");
  QTreeWidgetItem* link = row("C:\\gone.exe (gone.lnk)");
  ASSERT_TRUE(link);
  // Exclude works on the selected row, not on checked rows.
  link->setSelected(true);
  trigger("aToolsSystemInternalsExclude");
  EXPECT_FALSE(row("C:\\gone.exe (gone.lnk)"));
  std::ostringstream file;
  // The exclude file stores the entry as its path "=" the row's kind.
  file << std::ifstream(data() / "Excludes" / "SystemInternals.tve", std::ios::binary).rdbuf();
  EXPECT_NE(file.str().find("C:\\gone.exe=Broken link"), std::string::npos) << file.str();
  trigger("aToolsSystemInternalsCheck");
  // The next check lists one row fewer than the first test's eight, and the excluded link is not
  // among them.
  EXPECT_EQ(list().topLevelItemCount(), 7);
  EXPECT_FALSE(row("C:\\gone.exe (gone.lnk)"));
}

}  // namespace
}  // namespace kv::test
