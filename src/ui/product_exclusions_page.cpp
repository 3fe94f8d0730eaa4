/*
 * Lists the rule catalogue's products in tabs: a first tab with file names for all products, then
 * one tab per rule file. Each row has a check box that mirrors whether the product name is in the
 * Bots exclusion list. Tabs are rebuilt each time the page is shown. Checking a row writes to the
 * list through the itemChanged handler, while showExclusions writes the list back into the boxes
 * with signals blocked, so a refresh never counts as a click. Select all, deselect all and export
 * act on the visible tab only.
 */
#include "ui/product_exclusions_page.h"

#include <QHeaderView>
#include <QSignalBlocker>

#include "config/messages.h"
#include "core/exclusion_editing.h"
#include "core/product_list_export.h"
#include "platform/durable_file.h"
#include "rules/include_file.h"
#include "rules/product_lists.h"

namespace kv::ui {
namespace {

// Details run long; the file names after them stay in sight.
constexpr int kDetailsWidth = 420;

QString text(const std::string& s) { return QString::fromStdString(s); }

// Details are everything after the first bar, e.g. "Foo|tracks clicks" gives "tracks clicks"; text
// without a bar has no details.
std::string detailsOf(const std::string& productText) {
  const std::size_t bar = productText.find('|');
  return bar == std::string::npos ? std::string() : productText.substr(bar + 1);
}

// The row gets its check box before it joins the list: a change there would
// count as the user's click.
void addRow(QTreeWidget* list, const std::string& name, const std::string& details, const std::string& files) {
  auto* row = new QTreeWidgetItem(QStringList{text(name), text(details), text(files)});
  row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
  row->setCheckState(0, Qt::Unchecked);
  list->addTopLevelItem(row);
}

}  // namespace

TProductExclusionsPage::TProductExclusionsPage(core::Session& session, QWidget* parent)
    : Page("tabExcludeProducts", session, parent), tabs_(new QTabWidget(this)) {
  QAction* selectAll = addToolAction("aProductExcludesSelectAll", QStringLiteral("&Select all"));
  QAction* deselectAll = addToolAction("aProductExcludesDeselectAll", QStringLiteral("Des&elect all"));
  QAction* exportList = addToolAction("aProductExcludesExport", QStringLiteral("E&xport list..."));
  connect(selectAll, &QAction::triggered, this, [this] { setAllExcluded(true); });
  connect(deselectAll, &QAction::triggered, this, [this] { setAllExcluded(false); });
  connect(exportList, &QAction::triggered, this, [this] { this->exportList(); });
  tabs_->setObjectName(QStringLiteral("pcExcludeProducts"));
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { showExclusions(visibleList()); });
  body()->addWidget(tabs_);
}

void TProductExclusionsPage::pageShown() { rebuildTabs(); }

void TProductExclusionsPage::rebuildTabs() {
  // The index is kept before the tabs go, so the same tab can be shown again if it still exists.
  const int current = tabs_->currentIndex();
  // Blocked so that removing and adding tabs fires no currentChanged; the exclusions are shown
  // once at the end instead.
  const QSignalBlocker block(tabs_);
  while (tabs_->count() > 0) {
    QWidget* tab = tabs_->widget(0);
    tabs_->removeTab(0);
    // removeTab does not delete the page widget, so it is deleted here.
    delete tab;
  }
  const rules::TIncludeFileList& catalogue = core::ruleCatalogue(session_);
  QTreeWidget* all = addTab(text(config::Message("ExcludeProductsAll")), QStringLiteral("lvExcludeProductsAll"), true);
  for (const rules::ExclusionRow& row : rules::buildExclusionRows(catalogue, {}))
    addRow(all, row.name, row.details, row.files);
  int number = 0;
  for (const rules::TIncludeFileItem& file : catalogue.Items()) {
    // Object names run "lvExcludeProducts1", "lvExcludeProducts2", … in catalogue order.
    QTreeWidget* list = addTab(text(file.DisplayName), QStringLiteral("lvExcludeProducts%1").arg(++number), false);
    for (const std::string& product : file.Products)
      addRow(list, rules::productNameOf(product), detailsOf(product), {});
  }
  for (int i = 0; i < tabs_->count(); ++i) {
    // The cast holds because every tab page is a tree created by addTab.
    auto* list = static_cast<QTreeWidget*>(tabs_->widget(i));
    list->resizeColumnToContents(0);
    list->setColumnWidth(1, kDetailsWidth);
  }
  // Falls back to the first tab when the old index is gone, e.g. index 5 with only 4 tabs.
  tabs_->setCurrentIndex(current >= 0 && current < tabs_->count() ? current : 0);
  showExclusions(visibleList());
}

QTreeWidget* TProductExclusionsPage::addTab(const QString& caption, const QString& objectName, bool withFiles) {
  auto* list = new QTreeWidget;
  list->setObjectName(objectName);
  // Drops the two-letter prefix, so "lvExcludeProductsAll" gives a header named
  // "hdrExcludeProductsAll".
  list->header()->setObjectName(QStringLiteral("hdr") + objectName.mid(2));
  list->setRootIsDecorated(false);
  if (withFiles) list->setHeaderLabels({QStringLiteral("Product"), QStringLiteral("Details"), QStringLiteral("Files")});
  else list->setHeaderLabels({QStringLiteral("Product"), QStringLiteral("Details")});
  // Only the check column counts. Each click adds or removes the row's product name in the Bots
  // list; other tabs pick up the change when they become visible.
  connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
    if (column != 0) return;
    core::setExcluded(core::exclusionList(session_, rules::ExclusionFile::Bots), row->text(0).toStdString(),
                      row->checkState(0) == Qt::Checked);
  });
  tabs_->addTab(list, caption);
  return list;
}

// Null when there are no tabs, which every caller checks.
QTreeWidget* TProductExclusionsPage::visibleList() const { return qobject_cast<QTreeWidget*>(tabs_->currentWidget()); }

void TProductExclusionsPage::showExclusions(QTreeWidget* list) {
  if (!list) return;
  const QSignalBlocker block(list);
  const auto& excluded = core::exclusionList(session_, rules::ExclusionFile::Bots);
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = list->topLevelItem(i);
    // Rows are matched by product name, so the same name on several tabs shares one state.
    row->setCheckState(0, core::containsExclusion(excluded, row->text(0).toStdString()) ? Qt::Checked : Qt::Unchecked);
  }
}

void TProductExclusionsPage::setAllExcluded(bool excluded) {
  QTreeWidget* list = visibleList();
  if (!list) return;
  // Writes each name straight to the list rather than through the boxes, then refreshes the boxes
  // once.
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    core::setExcluded(core::exclusionList(session_, rules::ExclusionFile::Bots),
                      list->topLevelItem(i)->text(0).toStdString(), excluded);
  showExclusions(list);
}

void TProductExclusionsPage::exportList() {
  QTreeWidget* list = visibleList();
  if (!list) return;
  const auto chosen = core::asker(session_).askFile(
      {"ProductExcludesExport", "Export list", core::FileChoice::Save, "All files (*)", core::dataFolder(session_)});
  if (!chosen) return;
  // The dialog asked about the name it showed, not about the ".txt" file
  // that is written in its place.
  if (core::productListReplacesOtherFile(*chosen)) {
    const core::Question question{"ExportOverwrite",
                                  "The file " + core::productListFile(*chosen).string() +
                                      " exists already. Do you want to replace it?",
                                  core::Buttons::YesNo, core::Answer::No};
    if (core::asker(session_).ask(question) != core::Answer::Yes) return;
  }
  std::vector<std::string> captions;
  // Every product name of the visible tab is exported in row order, checked or not.
  for (int i = 0; i < list->topLevelItemCount(); ++i) captions.push_back(list->topLevelItem(i)->text(0).toStdString());
  try {
    core::writeProductList(*chosen, captions);
  } catch (const platform::FileWriteError& e) {
    core::asker(session_).tell(e.what(), core::Severity::Error);
  }
}

}  // namespace kv::ui
