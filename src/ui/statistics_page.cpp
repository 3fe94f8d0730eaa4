/*
 * Lists, per product, how often it was found and removed and when last. The rows are rebuilt from
 * the statistics store each time the page is shown. A failed read is told as a warning and leaves
 * the list empty. Reset clears the store and the shown list.
 */
#include "ui/statistics_page.h"

#include <QHeaderView>

namespace kv::ui {

TStatisticsPage::TStatisticsPage(core::Session& session, QWidget* parent)
    : Page("tabStatistics", session, parent), list_(new QTreeWidget(this)) {
  list_->setObjectName(QStringLiteral("lvStatistics"));
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QStringLiteral("Product"), QStringLiteral("Found"), QStringLiteral("Last found"),
                          QStringLiteral("Removed"), QStringLiteral("Last removed")});
  list_->header()->setObjectName(QStringLiteral("lvStatisticsHeader"));
  // The product column takes the spare width; the others keep their own sizes.
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->header()->setStretchLastSection(false);
  body()->addWidget(list_);
  connect(addToolAction("aStatisticsReset", QStringLiteral("Reset statistics")), &QAction::triggered, this,
          &TStatisticsPage::reset);
}

void TStatisticsPage::pageShown() {
  // Cleared first, so a failed read leaves no stale rows.
  list_->clear();
  std::vector<scan::ProductStatistics> entries;
  try {
    entries = core::statistics(session_).Entries();
  } catch (const std::exception& e) {
    core::asker(session_).tell(std::string("Could not read the statistics: ") + e.what(), core::Severity::Warning);
    return;
  }
  for (const scan::ProductStatistics& entry : entries) {
    // Counts and dates are formatted by the scan statistics helpers.
    const QStringList texts{QString::fromStdString(entry.product),
                            QString::fromStdString(scan::statisticsCountText(entry.countFound)),
                            QString::fromStdString(scan::statisticsDateText(entry.lastFound)),
                            QString::fromStdString(scan::statisticsCountText(entry.countRemoved)),
                            QString::fromStdString(scan::statisticsDateText(entry.lastRemoved))};
    list_->addTopLevelItem(new QTreeWidgetItem(texts));
  }
}

void TStatisticsPage::reset() {
  // Errors while writing the statistics are of no consequence to the user.
  try {
    core::statistics(session_).Reset();
  } catch (const std::exception&) {
  }
  // Cleared even when Reset failed; the next showing reads the store again.
  list_->clear();
}

}  // namespace kv::ui
