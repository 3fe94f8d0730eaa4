// The Immunize page driving the real immunizers over the demo installation,
// with short lists in the program folder.
#include <QDir>
#include <QLabel>

#include <fstream>
#include <iterator>
#include <string>

#include "rules/list_file.h"
#include "ui/immunize_page.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

// Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string, so
// contains() on it then reports false.
std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void writeList(const std::filesystem::path& program, const char* name, const std::string& text) {
  // Replaces any earlier copy of the list in the program's Includes folder with the text run
  // through rules::encodeListFile.
  std::ofstream(program / "Includes" / name, std::ios::binary | std::ios::trunc) << rules::encodeListFile(text);
}

class ImmunizePageTest : public WindowTest {
 protected:
  // The setup lambda runs against the program folder before the window starts. The lists use CRLF
  // line ends, and the CLSID list is written empty.
  ImmunizePageTest()
      : WindowTest({}, [](const std::filesystem::path& program) {
          writeList(program, "Domains.tvs", "ads.tracker.example.com=Ads\r\nnews.bbc.co.uk=News\r\n10.0.0.9=Ads\r\n");
          writeList(program, "Cookies.tvs", "tracker.example=Tracker\r\n");
          writeList(program, "CLSIDs.tvs", "");
        }) {}

  ui::TImmunizePage& page() { return *window().findChild<ui::TImmunizePage*>(QStringLiteral("tabImmunize")); }
  // Finds the first child row whose column-0 caption is `details`, looking only under top-level
  // groups whose caption is `browser`. It returns nullptr when either name is absent, and the
  // callers assert on that.
  QTreeWidgetItem* row(const QString& browser, const QString& details) {
    for (int g = 0; g < page().list().topLevelItemCount(); ++g) {
      QTreeWidgetItem* group = page().list().topLevelItem(g);
      if (group->text(0) != browser) continue;
      for (int i = 0; i < group->childCount(); ++i)
        if (group->child(i)->text(0) == details) return group->child(i);
    }
    return nullptr;
  }
  // Joins columns 1 to 3 with slashes. The test reads them as unprotected/protected/total, so a
  // row whose two entries are all immunized reads "0/2/2".
  QString counts(QTreeWidgetItem* item) { return item->text(1) + "/" + item->text(2) + "/" + item->text(3); }
  QString label(const char* name) {
    return window().findChild<QLabel*>(QString::fromLatin1(name))->text();
  }
};

TEST_F(ImmunizePageTest, ImmunizesTheCheckedRowsAndKeepsTheMarks) {
  trigger("aPageImmunize");
  ASSERT_NE(page().rows(), nullptr);
  QTreeWidgetItem* hosts = row("Windows", "Global (Hosts)");
  QTreeWidgetItem* domains64 = row("Internet Explorer (64 bit)", "\\SOFTWARE (Domains)");
  ASSERT_TRUE(hosts && domains64);
  // Showing the page counted every row.
  EXPECT_EQ(counts(hosts), "2/0/2");
  EXPECT_EQ(counts(domains64), "2/0/2");

  // Unchecking the hosts row before the action leaves it out of the run, so its counts stay as
  // they were.
  hosts->setCheckState(0, Qt::Unchecked);
  trigger("aActiveXImmunize");
  EXPECT_EQ(counts(hosts), "2/0/2") << "an unchecked row is not changed";
  EXPECT_EQ(counts(domains64), "0/2/2");
  // The summary sums the columns: only the hosts row is left unprotected.
  EXPECT_EQ(label("lImmunizeUnprotectedCount"), "2");
  // Protected plus the hosts row's 2 unprotected entries must give the total, so every other row
  // was fully immunized.
  EXPECT_EQ(label("lImmunizeProtectedCount").toInt() + 2, label("lImmunizeTotalCount").toInt());
  // The hosts file keeps no entry from the domain list because its row was unchecked.
  EXPECT_FALSE(contains(fileText(target() / "Windows/System32/drivers/etc/hosts"), "news.bbc.co.uk"));
  // The unchecked mark is stored per browser and detail, with 0 as its value.
  EXPECT_TRUE(contains(fileText(data() / "Immunization.ini"), "WindowsGlobal (Hosts)=0"));

  const QString folder = QStringLiteral(KV_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  window().resize(1000, 680);
  EXPECT_TRUE(window().grab().save(folder + QStringLiteral("/tabImmunize-immunized.png")));

  // Undo puts the counts back to their values before immunizing, and no protected entry remains.
  trigger("aActiveXImmunizeUndo");
  EXPECT_EQ(counts(domains64), "2/0/2");
  EXPECT_EQ(label("lImmunizeProtectedCount"), "0");
}

}  // namespace
}  // namespace kv::test
