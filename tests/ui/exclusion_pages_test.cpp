// The exclusion pages change the session's exclusion lists: product check
// marks and their select-all, the product list export, the single-entries
// removal, and the plain lists.
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QListWidget>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "rules/ansi_case.h"
#include "support/real_fixtures.h"
#include "ui/actions.h"
#include "window_fixture.h"

namespace kv::test {
namespace {
namespace fs = std::filesystem;
using rules::ExclusionFile;

class ExclusionPagesTest : public WindowTest {
 protected:
  // Returns a reference into the session's list, so a test can fill it before a page opens and
  // read what the page changed.
  std::vector<std::string>& list(ExclusionFile file) { return session().exclusions[file]; }
  template <typename T>
  T& widget(const char* name) {
    // Looks the child up by object name; when it is missing, the name appears in the failure.
    T* found = window().findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  // Returns the first top-level row whose column 0 text matches, or null when none does.
  static QTreeWidgetItem* row(QTreeWidget& tree, const QString& caption) {
    const auto found = tree.findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }
  // Counts entries equal to the name ignoring case; select-all is checked against this, so that
  // each product appears once in any spelling.
  std::size_t countNoCase(ExclusionFile file, std::string_view name) {
    return std::count_if(list(file).begin(), list(file).end(),
                         [&](const std::string& entry) { return rules::equalsAnsiNoCase(entry, name); });
  }
};

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(ExclusionPagesTest, ProductChecksFollowTheExclusionsAndSelectAllAddsNoDuplicates) {
  // The entry "fastdial" should tick FastDial despite its case. "Not a product" matches no row and
  // must survive every change below.
  list(ExclusionFile::Bots) = {"fastdial", "Not a product"};
  trigger("aExcludeProducts");
  auto& tabs = widget<QTabWidget>("pcExcludeProducts");
  // One tab lists all products, and each rule file in the catalogue adds one more.
  EXPECT_EQ(tabs.count(), 1 + session().ruleFiles.catalogue.List().Count());
  auto& all = widget<QTreeWidget>("lvExcludeProductsAll");
  QTreeWidgetItem* fastDial = row(all, QStringLiteral("FastDial"));
  QTreeWidgetItem* funBar = row(all, QStringLiteral("FunBar"));
  ASSERT_TRUE(fastDial && funBar);
  EXPECT_EQ(fastDial->checkState(0), Qt::Checked);
  EXPECT_EQ(funBar->checkState(0), Qt::Unchecked);
  // FunBar's row shows "Tarvexs" in column 2, and the tab searched below is "Tarvexs.tvi".
  EXPECT_EQ(funBar->text(2), QStringLiteral("Tarvexs"));

  // Checking appends FunBar to the list. Unchecking FastDial removes the entry stored as
  // "fastdial".
  funBar->setCheckState(0, Qt::Checked);
  fastDial->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(list(ExclusionFile::Bots), (std::vector<std::string>{"Not a product", "FunBar"}));

  // A rule file's tab shows the same marks.
  int tab = 1;
  while (tab < tabs.count() && tabs.tabText(tab) != QStringLiteral("Tarvexs.tvi")) ++tab;
  // Tab 0 is the all-products list, so the search starts at 1.
  ASSERT_LT(tab, tabs.count());
  tabs.setCurrentIndex(tab);
  // The tree's name carries its tab index; tab 3, for example, holds lvExcludeProducts3.
  auto& ruleFile = widget<QTreeWidget>(("lvExcludeProducts" + std::to_string(tab)).c_str());
  EXPECT_EQ(row(ruleFile, QStringLiteral("FunBar"))->checkState(0), Qt::Checked);
  EXPECT_EQ(row(ruleFile, QStringLiteral("FastDial"))->checkState(0), Qt::Unchecked);

  // FunBar is already listed, so select-all must tick every row without adding FunBar a second
  // time.
  trigger("aProductExcludesSelectAll");
  for (int i = 0; i < ruleFile.topLevelItemCount(); ++i) {
    const std::string name = ruleFile.topLevelItem(i)->text(0).toStdString();
    EXPECT_EQ(ruleFile.topLevelItem(i)->checkState(0), Qt::Checked) << name;
    EXPECT_EQ(countNoCase(ExclusionFile::Bots, name), 1u) << name;
  }
  // Deselect-all removes the products but leaves the entry that matches none.
  trigger("aProductExcludesDeselectAll");
  EXPECT_EQ(list(ExclusionFile::Bots), (std::vector<std::string>{"Not a product"}));
  EXPECT_EQ(row(ruleFile, QStringLiteral("FunBar"))->checkState(0), Qt::Unchecked);
}

TEST_F(ExclusionPagesTest, ExportWritesTheVisibleRowsToATextFileAndAsksBeforeReplacingAnother) {
  trigger("aExcludeProducts");
  auto& all = widget<QTreeWidget>("lvExcludeProductsAll");
  // The expected file is a header with the row count, then column 0 of each row, each line ending
  // in CRLF.
  std::string expected = "// " + std::to_string(all.topLevelItemCount()) + " products on list:\r\n";
  for (int i = 0; i < all.topLevelItemCount(); ++i) expected += all.topLevelItem(i)->text(0).toStdString() + "\r\n";

  struct Case {
    const char* chosen;
    const char* existing;  // the ".txt" file before the export; null for none
    std::optional<core::Answer> answer;  // to the overwrite question; none when not asked
    bool written;
  };
  const Case cases[] = {
      {"fresh.csv", nullptr, std::nullopt, true},
      {"kept.csv", "older list", core::Answer::No, false},
      {"replaced.csv", "older list", core::Answer::Yes, true},
      // The dialog asked about this very file already.
      {"named.txt", "older list", std::nullopt, true},
      {"noextension", nullptr, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const fs::path chosen = dir_.path() / c.chosen;
    // The file written always has a .txt extension: fresh.csv gives fresh.txt, noextension gives
    // noextension.txt, and named.txt is unchanged.
    const fs::path written = fs::path(chosen).replace_extension(".txt");
    if (c.existing) std::ofstream(written, std::ios::binary) << c.existing;
    // The record is cleared, so only this pass's questions are compared.
    asker_->asked.clear();
    asker_->answerFile("ProductExcludesExport", chosen);
    if (c.answer) asker_->answer("ExportOverwrite", *c.answer);
    trigger("aProductExcludesExport");
    std::vector<std::string> asked{"ProductExcludesExport"};
    if (c.answer) asked.push_back("ExportOverwrite");
    // The overwrite question comes only when the .txt file already exists and is not the name
    // chosen in the dialog.
    EXPECT_EQ(asker_->asked, asked);
    // A declined overwrite keeps the older text.
    EXPECT_EQ(fileText(written), c.written ? expected : std::string(c.existing));
    // Under a name other than the .txt one, the chosen file must not be created.
    EXPECT_FALSE(fs::exists(chosen) && chosen != written);
  }
}

TEST_F(ExclusionPagesTest, RemovingASingleExclusionNeedsASelectedRow) {
  list(ExclusionFile::Single) = {"FastDial: Autorun: C:\\a.exe", "FunBar: File: C:\\b.dll"};
  trigger("aExcludeSingles");
  auto& rows = widget<QListWidget>("lbExcludeSingles");
  QAction* remove = ui::findAction(window(), "aRemoveFromSingleExcludeList");
  ASSERT_EQ(rows.count(), 2);
  // Removing stays disabled until a row is selected, and is disabled again once the removed row's
  // selection is gone.
  EXPECT_FALSE(remove->isEnabled());
  rows.item(0)->setSelected(true);
  ASSERT_TRUE(remove->isEnabled());
  remove->trigger();
  EXPECT_EQ(list(ExclusionFile::Single), (std::vector<std::string>{"FunBar: File: C:\\b.dll"}));
  EXPECT_EQ(rows.count(), 1);
  EXPECT_FALSE(remove->isEnabled());
}

TEST_F(ExclusionPagesTest, TypedEntriesAreTrimmedAddedOnceAndRemovable) {
  list(ExclusionFile::Cookies) = {"b.example/c"};
  trigger("aExcludeCookies");
  auto& entry = widget<QLineEdit>("edExcludeCookies");
  // The first entry is trimmed and added. The second matches it ignoring case, the blank entry
  // adds nothing, and the last matches the existing entry ignoring case.
  for (const char* typed : {"  a.example/  ", "A.EXAMPLE/", "   ", "B.example/c"}) {
    entry.setText(QString::fromLatin1(typed));
    trigger("aExcludeCookiesAdd");
  }
  EXPECT_EQ(list(ExclusionFile::Cookies), (std::vector<std::string>{"b.example/c", "a.example/"}));
  auto& rows = widget<QTreeWidget>("lvExcludeCookies");
  ASSERT_EQ(rows.topLevelItemCount(), 2);
  // The rows follow the list order, so row 0 is b.example/c.
  rows.topLevelItem(0)->setSelected(true);
  trigger("aExcludeCookiesRemove");
  EXPECT_EQ(list(ExclusionFile::Cookies), (std::vector<std::string>{"a.example/"}));
  EXPECT_EQ(rows.topLevelItemCount(), 1);
}

// The cookies of the target's browsers are offered, each once; a check mark
// excludes one.
TEST_F(ExclusionPagesTest, CookiesOnDiskAreOfferedAndCheckedOnesExcluded) {
  const fs::path chrome = target() / "Users/Jane/AppData/Local/Google/Chrome/User Data/Default";
  fs::create_directories(chrome / "Network");
  std::ofstream(chrome / "Preferences") << "{}";
  std::ofstream(chrome.parent_path() / "Local State") << "{}";
  // The three cookies include news.test/v twice, with hosts differing only in case.
  const auto made = runCommand("sqlite3 '" + (chrome / "Network/Cookies").string() +
                               "' \"CREATE TABLE cookies (creation_utc INTEGER, host_key TEXT, name TEXT, value TEXT, "
                               "path TEXT); INSERT INTO cookies VALUES (1, 'ads.tracker.test', 'u', 'x', '/'), "
                               "(2, 'news.test', 'v', 'y', '/'), (3, 'NEWS.test', 'v', 'z', '/');\"");
  ASSERT_EQ(made.status, 0) << made.out;
  // The excluded entry differs in case from the cookie on disk.
  list(ExclusionFile::Cookies) = {"ADS.tracker.test/u"};

  trigger("aExcludeCookies");
  auto& rows = widget<QTreeWidget>("lvExcludeCookies");
  // Two rows: the excluded cookie in the list's spelling, ticked, then news.test/v shown once.
  ASSERT_EQ(rows.topLevelItemCount(), 2);
  EXPECT_EQ(rows.topLevelItem(0)->text(0), QStringLiteral("ADS.tracker.test/u"));
  EXPECT_EQ(rows.topLevelItem(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(rows.topLevelItem(1)->text(0), QStringLiteral("news.test/v"));
  EXPECT_EQ(rows.topLevelItem(1)->checkState(0), Qt::Unchecked);

  rows.topLevelItem(1)->setCheckState(0, Qt::Checked);
  // Unchecking removes the list entry even though it is spelled differently from the cookie.
  rows.topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(list(ExclusionFile::Cookies), std::vector<std::string>{"news.test/v"});
}

TEST_F(ExclusionPagesTest, SystemInternalsShowNameAndValueAndRemoveTheWholeEntry) {
  // A row splits at the last "=", so "C:\x=y.exe=Run key" shows the name C:\x=y.exe and the value
  // "Run key".
  list(ExclusionFile::SystemInternals) = {"C:\\x=y.exe=Run key", "C:\\z.dll=Services"};
  trigger("aExcludeSystemInternals");
  auto& rows = widget<QTreeWidget>("lvExcludeSystemInternals");
  ASSERT_EQ(rows.topLevelItemCount(), 2);
  EXPECT_EQ(rows.topLevelItem(0)->text(0), QStringLiteral("C:\\x=y.exe"));
  EXPECT_EQ(rows.topLevelItem(0)->text(1), QStringLiteral("Run key"));
  rows.topLevelItem(0)->setSelected(true);
  trigger("aToolsSystemInternalsRemoveExclusion");
  // Removing the row drops the whole stored string, value included.
  EXPECT_EQ(list(ExclusionFile::SystemInternals), (std::vector<std::string>{"C:\\z.dll=Services"}));
}

TEST_F(ExclusionPagesTest, FileExtensionsOfferTheDialogHistoryAndFollowTheCheckMarks) {
  auto& registry = session().target->registry();
  // These keys add txt and doc to the file dialog history under the current user.
  for (const char* kind : {"txt", "doc"})
    registry.createKey(platform::RegRoot::CurrentUser,
                       std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU\\") +
                           kind);
  list(ExclusionFile::FileExt) = {"TXT", "zip"};
  trigger("aExcludeExtensions");
  auto& rows = widget<QTreeWidget>("lvExcludeExtensions");
  std::vector<std::pair<std::string, bool>> shown;
  for (int i = 0; i < rows.topLevelItemCount(); ++i)
    shown.emplace_back(rows.topLevelItem(i)->text(0).toStdString(),
                       rows.topLevelItem(i)->checkState(0) == Qt::Checked);
  // Listed entries come first, in list order and ticked. History extensions follow, unticked; txt
  // matches TXT ignoring case, so only doc is added.
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{{"TXT", true}, {"zip", true}, {"doc", false}}));

  row(rows, QStringLiteral("doc"))->setCheckState(0, Qt::Checked);
  row(rows, QStringLiteral("TXT"))->setCheckState(0, Qt::Unchecked);
  // Checking doc appends it, and unchecking TXT removes that entry.
  EXPECT_EQ(list(ExclusionFile::FileExt), (std::vector<std::string>{"zip", "doc"}));
}

}  // namespace
}  // namespace kv::test
