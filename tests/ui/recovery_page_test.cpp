// The recovery page over the backups a real fix of the demo installation
// wrote: restoring puts the value and the file back, purging deletes
// archives, old and damaged archives are shown as such.
#include <QTreeWidget>

#include <fstream>

#include "config/ini_file.h"
#include "config/messages.h"
#include "core/session_operations.h"
#include "support/real_fixtures.h"
#include "ui/actions.h"
#include "ui/recovery_page.h"
#include "window_fixture.h"

namespace kv::test {
namespace {
namespace fs = std::filesystem;

// Read below with RegView::View32; the on-disk check looks for the same value under the
// Wow6432Node path.
constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

class RecoveryPageTest : public WindowTest {
 protected:
  // Scans, then fixes every result of one product through the core, as the
  // results page would.
  void fixProduct(const std::string& product) {
    // startScan's result must be false for the test to go on; any other result stops it here.
    ASSERT_FALSE(core::startScan(session()));
    // Serves the scan's calls until it has ended.
    ASSERT_TRUE(waitUntil([this] {
      // No page drives this scan, so each poll serves the calls the scan has queued, which is what
      // lets it reach Done.
      session().calls.servePending();
      return session().scanThread->state() == scan::TScanThread::Done;
    })) << "the scan did not end";
    bool found = false;
    // Only top-level nodes with a box are set: the named product is checked and every other one,
    // including a product fixed earlier, is cleared; status lines have no box and are skipped.
    for (const auto id : session().resultsTree.topLevel()) {
      const auto& node = session().resultsTree.node(id);
      if (!node.hasCheckBox) continue;
      session().resultsTree.SetChecked(id, node.isProduct() && node.name == product);
      // found records whether any node matched, so a misspelt name fails below instead of fixing
      // nothing.
      found = found || (node.isProduct() && node.name == product);
    }
    ASSERT_TRUE(found) << product << " was not found";
    // fixCheckedItems asks for confirmation, so the Yes is queued before the call.
    asker_->answer("ResultsFixConfirmation", core::Answer::Yes);
    core::fixCheckedItems(session());
  }

  fs::path recovery() const { return data() / "Recovery"; }
  // Returns the .zip names in the recovery folder, sorted so that two listings compare equal
  // whatever the directory order; a missing folder gives an empty list.
  std::vector<std::string> archives() const {
    std::vector<std::string> names;
    if (!fs::is_directory(recovery())) return names;
    for (const auto& entry : fs::directory_iterator(recovery()))
      if (entry.path().extension() == ".zip") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The dialer's Run value (32-bit view) as an independent reader finds it
  // in the hive on disk.
  bool runValueOnDisk() const {
    // The SOFTWARE hive file is read with reglookup, an outside reader, so the check does not go
    // through the program's own registry code.
    const auto listed = runCommand("reglookup -t SZ -p /Wow6432Node/Microsoft/Windows/CurrentVersion/Run '" +
                                   (target() / "Windows/System32/config/SOFTWARE").string() + "'");
    // FunBarUpdater is never touched by these tests and must always be listed; that proves the
    // hive was read, so a missing FastDial line means the value is gone rather than the read
    // failing.
    EXPECT_NE(listed.out.find("/Run/FunBarUpdater,"), std::string::npos) << listed.out;
    return listed.out.find("/Wow6432Node/Microsoft/Windows/CurrentVersion/Run/FastDial,") != std::string::npos;
  }

  QTreeWidget& tree() { return *window().findChild<QTreeWidget*>(QStringLiteral("vstRecovery")); }
  // Finds a top-level row by its first-column caption; null when none matches, which every caller
  // asserts against.
  QTreeWidgetItem* topRow(const QString& caption) {
    for (int i = 0; i < tree().topLevelItemCount(); ++i)
      if (tree().topLevelItem(i)->text(0) == caption) return tree().topLevelItem(i);
    return nullptr;
  }
  // Leaving the page and coming back shows the recovery page anew, listing archives written since
  // it was last shown.
  void showRecovery() {
    trigger("aPageTarvexs");
    trigger("aPageRecovery");
  }
  // True when any message told to the user equals the text exactly.
  bool told(const std::string& text) const {
    return std::find(asker_->told.begin(), asker_->told.end(), text) != asker_->told.end();
  }
};

TEST_F(RecoveryPageTest, RestoringAProductPutsItsValueAndFileBackAndDropsItsArchives) {
  // No fix has run yet, so there are no archives and the tree starts empty.
  trigger("aPageRecovery");
  EXPECT_EQ(tree().topLevelItemCount(), 0);

  fixProduct("FastDial");
  const fs::path dialer = target() / "Windows/System32/dialfast.exe";
  ASSERT_FALSE(fs::exists(dialer));
  ASSERT_FALSE(runValueOnDisk());
  // FastDial's two fixed results leave two archives.
  ASSERT_EQ(archives().size(), 2u);

  // Coming back to the page shows what the fix wrote.
  showRecovery();
  QTreeWidgetItem* product = topRow(QStringLiteral("FastDial"));
  ASSERT_NE(product, nullptr);
  // Each archive is a child row of its product; column 2 of the product row holds their count as
  // text.
  ASSERT_EQ(product->childCount(), 2);
  EXPECT_EQ(product->text(2), QStringLiteral("2"));
  EXPECT_TRUE(product->font(0).bold());
  product->setCheckState(0, Qt::Checked);
  for (int i = 0; i < product->childCount(); ++i) EXPECT_EQ(product->child(i)->checkState(0), Qt::Checked);

  asker_->answer("RecoveryRestoreConfirmation", core::Answer::Yes);
  trigger("aRecoveryRestore");
  // The restore tells the user once that a rescan is needed; a count of 1 proves no error message
  // came with it.
  EXPECT_TRUE(told(config::Message("ScanRescanNeeded")));
  EXPECT_EQ(asker_->told.size(), 1u) << asker_->told.front();

  EXPECT_TRUE(fs::exists(dialer));
  EXPECT_TRUE(runValueOnDisk());
  // The restored value must also be visible through the session's own registry, not only in the
  // hive file.
  EXPECT_TRUE(session().target->registry().value(platform::RegRoot::LocalMachine, kRunKey, "FastDial",
                                                 platform::RegView::View32));
  // A successful restore deletes the archives it used, so folder and tree both end empty.
  EXPECT_TRUE(archives().empty());
  EXPECT_EQ(tree().topLevelItemCount(), 0);
}

TEST_F(RecoveryPageTest, AFailedRestoreSaysWhatFailedAndKeepsItsArchive) {
  fixProduct("FastDial");
  showRecovery();
  QTreeWidgetItem* product = topRow(QStringLiteral("FastDial"));
  ASSERT_NE(product, nullptr);
  ASSERT_EQ(product->childCount(), 2);
  // Damaged after it was listed.
  const std::string damaged = product->child(0)->toolTip(0).toStdString();
  // Overwriting the archive after it was listed makes the restore fail for that archive alone.
  std::ofstream(recovery() / damaged, std::ios::binary | std::ios::trunc) << "not an archive any more";
  const std::string restored = product->child(1)->toolTip(0).toStdString();
  product->setCheckState(0, Qt::Checked);

  asker_->answer("RecoveryRestoreConfirmation", core::Answer::Yes);
  trigger("aRecoveryRestore");
  // Two messages: the error first, then the rescan notice, which comes even after a partial
  // failure.
  ASSERT_EQ(asker_->told.size(), 2u);
  EXPECT_TRUE(asker_->told[0].starts_with(config::Message("RecoveryError") + "\n")) << asker_->told[0];
  // The error must carry at least one character after the RecoveryError text and its newline, the
  // part that says what failed.
  EXPECT_GT(asker_->told[0].size(), config::Message("RecoveryError").size() + 1);
  EXPECT_EQ(asker_->told[1], config::Message("ScanRescanNeeded"));
  // Only the damaged archive stays; the restored one is deleted as in a full restore.
  EXPECT_EQ(archives(), std::vector<std::string>{damaged});
  EXPECT_NE(restored, damaged);
}

TEST_F(RecoveryPageTest, PurgeDeletesOnlyTheCheckedArchiveAndNoKeepsEverything) {
  fixProduct("FastDial");
  const std::vector<std::string> before = archives();
  ASSERT_EQ(before.size(), 2u);
  showRecovery();
  QTreeWidgetItem* product = topRow(QStringLiteral("FastDial"));
  ASSERT_NE(product, nullptr);
  QTreeWidgetItem* backup = product->child(0);
  const std::string purged = backup->toolTip(0).toStdString();
  backup->setCheckState(0, Qt::Checked);
  // Checking one of two children leaves the product row partly checked.
  EXPECT_EQ(product->checkState(0), Qt::PartiallyChecked);

  // A No answer leaves every archive in place.
  asker_->answer("RecoveryPurgeConfirmation", core::Answer::No);
  trigger("aRecoveryPurge");
  EXPECT_EQ(archives(), before);

  asker_->answer("RecoveryPurgeConfirmation", core::Answer::Yes);
  trigger("aRecoveryPurge");
  ASSERT_EQ(archives().size(), 1u);
  EXPECT_NE(archives().front(), purged);
  // A successful purge tells the user nothing.
  EXPECT_TRUE(asker_->told.empty());
  // The row is fetched again after the purge instead of reusing the earlier pointer.
  product = topRow(QStringLiteral("FastDial"));
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(product->childCount(), 1);
  EXPECT_EQ(product->text(2), QStringLiteral("1"));
  // Purging restores nothing.
  EXPECT_FALSE(runValueOnDisk());

  // Without confirmations the purge goes ahead unasked.
  ASSERT_TRUE(session().settings.WriteSetting("Main\\Confirmation", false));
  // asked is cleared so the earlier purge questions do not count; it must stay empty, proving no
  // question was put at all.
  asker_->asked.clear();
  trigger("aRecoverySelectAll");
  trigger("aRecoveryPurge");
  EXPECT_TRUE(asker_->asked.empty());
  EXPECT_TRUE(archives().empty());
}

TEST_F(RecoveryPageTest, OldBackupsAreGreyAndSelectedByAgeDamagedArchivesAreListed) {
  fixProduct("FastDial");
  std::vector<std::string> names = archives();
  ASSERT_EQ(names.size(), 2u);
  // The list reads known archives from its cache: one of them dated long ago,
  // one written under a locale the reader cannot parse.
  showRecovery();
  // The page keeps archive details in Overview.ini in the recovery folder; editing it after the
  // first showing changes what the next showing reads.
  const fs::path cacheFile = recovery() / "Overview.ini";
  config::IniFile cache = config::loadIniFile(cacheFile);
  // names is sorted, so names[0] is the first archive by file name; its 2001 date makes it old and
  // grey.
  cache.write(names[0], "Date", "2001-02-03 04:05:06");
  // A date that cannot be parsed is shown as written and is not treated as old.
  cache.write(names[1], "Date", "3. Februar 2001");
  config::saveIniFile(cacheFile, cache);
  // A .zip that is not an archive is listed in its own Damaged archives group, not under a
  // product.
  std::ofstream(recovery() / "broken.zip") << "not an archive";

  showRecovery();
  QTreeWidgetItem* product = topRow(QStringLiteral("FastDial"));
  ASSERT_NE(product, nullptr);
  ASSERT_EQ(product->childCount(), 2);
  // Grey here is the tree palette's disabled text colour.
  const QColor grey = tree().palette().color(QPalette::Disabled, QPalette::Text);
  for (int i = 0; i < product->childCount(); ++i) {
    QTreeWidgetItem* row = product->child(i);
    const bool old = row->toolTip(0).toStdString() == names[0];
    EXPECT_EQ(row->text(1), old ? QStringLiteral("2001-02-03 04:05:06") : QStringLiteral("3. Februar 2001"));
    EXPECT_EQ(row->foreground(0).color() == grey, old) << row->toolTip(0).toStdString();
  }

  // Selecting old checks only the row with the parsed 2001 date; the unparsable one stays
  // unchecked.
  trigger("aRecoverySelectOld");
  for (int i = 0; i < product->childCount(); ++i) {
    QTreeWidgetItem* row = product->child(i);
    EXPECT_EQ(row->checkState(0) == Qt::Checked, row->toolTip(0).toStdString() == names[0]);
  }
  EXPECT_EQ(product->checkState(0), Qt::PartiallyChecked);

  QTreeWidgetItem* damaged = topRow(QStringLiteral("Damaged archives"));
  ASSERT_NE(damaged, nullptr);
  ASSERT_EQ(damaged->childCount(), 1);
  // A damaged row's text starts with its file name and a newline, with more text after it.
  EXPECT_TRUE(damaged->child(0)->text(0).startsWith(QStringLiteral("broken.zip\n")));

  // Selecting everything never gives the damaged archive a check box.
  trigger("aRecoverySelectAll");
  // An invalid check-state value means the row has no box at all, not merely an unchecked one.
  EXPECT_EQ(damaged->child(0)->data(0, Qt::CheckStateRole), QVariant());
}

TEST_F(RecoveryPageTest, ProductActionsNeedAFocusedRowAndSelectOnlyThatProduct) {
  fixProduct("FastDial");
  // Two fixed products give two groups, so selecting one only can be seen to clear the other.
  fixProduct("SearchHijack");
  showRecovery();
  QAction* selectOnly = ui::findAction(window(), "aRecoverySelectProductOnly");
  // With no current row the product actions have no product to act on and stay disabled.
  tree().setCurrentItem(nullptr);
  EXPECT_FALSE(selectOnly->isEnabled());

  trigger("aRecoverySelectAll");
  QTreeWidgetItem* fastDial = topRow(QStringLiteral("FastDial"));
  QTreeWidgetItem* hijack = topRow(QStringLiteral("SearchHijack"));
  ASSERT_TRUE(fastDial && hijack);
  EXPECT_EQ(hijack->checkState(0), Qt::Checked);
  // A backup row stands for its product.
  tree().setCurrentItem(fastDial->child(0));
  ASSERT_TRUE(selectOnly->isEnabled());
  selectOnly->trigger();
  EXPECT_EQ(fastDial->checkState(0), Qt::Checked);
  EXPECT_EQ(hijack->checkState(0), Qt::Unchecked);
  // Deselecting the product clears its whole group.
  trigger("aRecoveryDeselectProduct");
  EXPECT_EQ(fastDial->checkState(0), Qt::Unchecked);
}

TEST_F(RecoveryPageTest, ColumnWidthsComeFromTheLayoutWithTheirDefaults) {
  auto* page = window().findChild<ui::TRecoveryPage*>(QStringLiteral("tabRecovery"));
  ASSERT_NE(page, nullptr);
  // Column 1's width is unreadable, so its default of 100 applies; column 0 has no entry and gets
  // at least its default of 210.
  config::IniFile ini;
  ini.write("Windows", "ListRecovery.Column1.Width", "not a number");
  page->loadLayout(ini, "Windows");
  // Column 0 may be wider than stored because it takes the room the other columns leave.
  EXPECT_GE(tree().columnWidth(0), 210) << "the backup column may take the room left, never less";
  EXPECT_EQ(tree().columnWidth(1), 100);

  ini.write("Windows", "ListRecovery.Column0.Width", "333");
  page->loadLayout(ini, "Windows");
  EXPECT_GE(tree().columnWidth(0), 333);
  config::IniFile saved;
  // Saving writes the stored 333 back, not the possibly wider width on screen, and the default for
  // column 1.
  page->saveLayout(saved, "Windows");
  EXPECT_EQ(saved.read("Windows", "ListRecovery.Column0.Width"), "333");
  EXPECT_EQ(saved.read("Windows", "ListRecovery.Column1.Width"), "100");
}

}  // namespace
}  // namespace kv::test
