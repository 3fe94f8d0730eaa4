/*
 * Shows the backups of the session's backup manager as a tree. Each product gets one bold,
 * tri-state row with its backups beneath it; backups without a product row sit at the top level,
 * and damaged archives get their own group. load() opens a new manager and rebuilds everything, on
 * each showing and after each restore or purge. Backup rows store their index in the manager's
 * backup list, which checkOld and recover use, so the tree must be rebuilt whenever that list
 * changes. The product actions follow the current row.
 */
#include "ui/recovery_page.h"

#include <QCollator>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>
#include <map>

#include "config/messages.h"
#include "core/recovery_list.h"
#include "core/session_operations.h"
#include "ui/actions.h"
#include "ui/first_column_fill.h"

namespace kv::ui {
namespace {

// Row data: what a row stands for, and a backup row's index in the list.
constexpr int kKindRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
// Kinds start at one, so a row without kind data, which reads as 0, matches none of them.
enum RowKind { kProductRow = 1, kBackupRow, kDamagedRow };

// Only columns 0 and 1 are stored in the layout; the type column keeps its fixed width.
constexpr const char* kColumnWidthKeys[] = {"ListRecovery.Column0.Width", "ListRecovery.Column1.Width"};
constexpr int kColumnWidthDefaults[] = {210, 100};
// Holds a product's count or a backup's image.
constexpr int kTypeColumnWidth = 40;

QString text(const std::string& s) { return QString::fromStdString(s); }

RowKind kindOf(const QTreeWidgetItem* item) { return static_cast<RowKind>(item->data(0, kKindRole).toInt()); }

// Files, and any type not listed, get the file icon.
QStyle::StandardPixmap typeImage(fix::TBackupFileType type) {
  switch (type) {
    case fix::bftFolder: return QStyle::SP_DirIcon;
    case fix::bftRegistry: return QStyle::SP_DriveHDIcon;
    case fix::bftFile: break;
  }
  return QStyle::SP_FileIcon;
}

}  // namespace

TRecoveryPage::TRecoveryPage(core::Session& session, QWidget* parent)
    : Page("tabRecovery", session, parent),
      info_(new QLabel(this)),
      hideInfo_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      tree_(new QTreeWidget(this)),
      popup_(new QMenu(this)) {
  // Select all, recover and purge go on the toolbar; the other actions appear only in the context
  // menu.
  QAction* selectAll = addToolAction("aRecoverySelectAll", QStringLiteral("Select all"));
  QAction* restore = addToolAction("aRecoveryRestore", QStringLiteral("&Recover selected items"));
  QAction* purge = addToolAction("aRecoveryPurge", QStringLiteral("&Purge selected items"));
  QAction* deselectAll = makeAction(this, "aRecoveryDeselectAll", QStringLiteral("&Deselect all"));
  // The product actions are kept as members so updateProductActions can enable and disable them.
  selectProduct_ = makeAction(this, "aRecoverySelectProduct", QStringLiteral("Select this product"));
  selectProductOnly_ = makeAction(this, "aRecoverySelectProductOnly", QStringLiteral("Select &only this product"));
  deselectProduct_ = makeAction(this, "aRecoveryDeselectProduct", QStringLiteral("Deselect this product"));
  QAction* selectOld = makeAction(this, "aRecoverySelectOld", QStringLiteral("Select all items older than &30 days"));
  popup_->setObjectName(QStringLiteral("pmRecovery"));
  popup_->addActions({selectAll, deselectAll});
  popup_->addSeparator();
  popup_->addActions({selectProduct_, selectProductOnly_, deselectProduct_});
  popup_->addSeparator();
  popup_->addAction(selectOld);

  connect(selectAll, &QAction::triggered, this, [this] { checkAll(Qt::Checked); });
  connect(deselectAll, &QAction::triggered, this, [this] { checkAll(Qt::Unchecked); });
  connect(selectProduct_, &QAction::triggered, this, [this] { checkFocusedProduct(Qt::Checked); });
  connect(selectProductOnly_, &QAction::triggered, this, [this] {
    // Clears everything first, then checks the focused product, whose tri-state box passes the
    // check down to its backups.
    checkAll(Qt::Unchecked);
    checkFocusedProduct(Qt::Checked);
  });
  connect(deselectProduct_, &QAction::triggered, this, [this] { checkFocusedProduct(Qt::Unchecked); });
  connect(selectOld, &QAction::triggered, this, [this] { checkOld(); });
  connect(restore, &QAction::triggered, this, [this] { recover(true); });
  connect(purge, &QAction::triggered, this, [this] { recover(false); });

  info_->setObjectName(QStringLiteral("labelRecoveryInfo"));
  info_->setWordWrap(true);
  info_->setText(QStringLiteral(
      "This page lists all the backups that Tarvex-K&V created when you fixed problems. Here you can undo any "
      "changes in case a removal proved to be problematic, or remove the backups once you are sure you no longer "
      "need them. Hint: right-click the list to see more selection choices."));
  // Plain text, so the "&" in the text is shown as written.
  info_->setTextFormat(Qt::PlainText);
  hideInfo_->setObjectName(QStringLiteral("labelRecoveryHideInfo"));
  // The link target is never read; clicking the link hides both labels until the page is created
  // again.
  hideInfo_->setText(QStringLiteral("<a href=\"hide\">Hide this information</a>"));
  connect(hideInfo_, &QLabel::linkActivated, this, [this] {
    info_->hide();
    hideInfo_->hide();
  });
  progress_->setObjectName(QStringLiteral("pbRecovery"));
  progress_->hide();

  tree_->setObjectName(QStringLiteral("vstRecovery"));
  tree_->header()->setObjectName(QStringLiteral("hdrRecovery"));
  tree_->setColumnCount(3);
  tree_->setHeaderLabels({QStringLiteral("Backup"), QStringLiteral("Date"), QString()});
  tree_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  // Column 0's width goes through FirstColumnFill, starting at 210; columns 1 and 2 get fixed
  // widths.
  tree_->header()->setStretchLastSection(false);
  tree_->setColumnWidth(1, kColumnWidthDefaults[1]);
  tree_->setColumnWidth(2, kTypeColumnWidth);
  backupColumn_ = new FirstColumnFill(tree_, kColumnWidthDefaults[0]);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(tree_->viewport()->mapToGlobal(at)); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { updateProductActions(); });
  // A placeholder without kind data until load() first runs; clear() removes it.
  new QTreeWidgetItem(tree_, {QStringLiteral("Recovery information not yet loaded.")});
  updateProductActions();

  body()->addWidget(info_);
  body()->addWidget(hideInfo_);
  body()->addWidget(progress_);
  body()->addWidget(tree_, 1);
}

void TRecoveryPage::pageShown() { load(); }

void TRecoveryPage::load() {
  tree_->clear();
  // A new manager each time, so the list matches what is on disk now. Its progress callback drives
  // the bar during Refresh.
  manager_.emplace(core::openBackupManager(session_));
  manager_->OnProgress = [this](std::size_t index, std::size_t count) {
    // The range is set on each call, e.g. index 3 of 12 fills a quarter of the bar.
    progress_->setMaximum(static_cast<int>(count));
    progress_->setValue(static_cast<int>(index));
  };
  progress_->setValue(0);
  progress_->show();
  try {
    manager_->Refresh();
  } catch (const std::exception& e) {
    core::asker(session_).tell(config::Message("WarningMissingRights") + "\n" + e.what(), core::Severity::Error);
  }
  progress_->hide();

  QCollator collator;
  const auto& products = manager_->Products().Items();
  std::vector<const fix::TBackupProduct*> sortedProducts;
  for (const fix::TBackupProduct& product : products) sortedProducts.push_back(&product);
  // Names are sorted with locale-aware collation, not by byte order.
  std::sort(sortedProducts.begin(), sortedProducts.end(), [&](const auto* a, const auto* b) {
    return collator.compare(text(a->Name), text(b->Name)) < 0;
  });
  std::map<std::string, QTreeWidgetItem*> productRows;
  for (const fix::TBackupProduct* product : sortedProducts) {
    auto* row = new QTreeWidgetItem(tree_);
    // An empty name is shown as "Unknown", but the map key stays empty, so backups with an empty
    // product still join this row.
    row->setText(0, product->Name.empty() ? QStringLiteral("Unknown") : text(product->Name));
    row->setText(2, QString::number(product->Count));
    row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = row->font(0);
    bold.setBold(true);
    for (int column = 0; column < 3; ++column) row->setFont(column, bold);
    row->setData(0, kKindRole, kProductRow);
    // Auto-tristate: the product's box follows its backups, and checking it checks them all.
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    row->setCheckState(0, Qt::Unchecked);
    // When two products share a name, the later row replaces the earlier one in the map, so
    // backups join the later row.
    productRows[product->Name] = row;
  }

  const auto& items = manager_->Backups().Items();
  // Sorted through an index list, so each row still stores its position in the manager's list and
  // not its place on screen.
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return collator.compare(text(items[a].Description), text(items[b].Description)) < 0;
  });
  const fix::BackupTime now = fix::LocalNow();
  const int agedDays = core::recoveryAgedDays(session_);
  for (const std::size_t index : order) {
    const auto found = productRows.find(items[index].Product);
    // Backups whose product has no row go to the top level.
    addBackupRow(found == productRows.end() ? nullptr : found->second, index, items[index],
                 fix::IsBackupOld(items[index].Date2(), now, agedDays));
  }
  addDamagedRows();
  tree_->expandAll();
  updateProductActions();
}

void TRecoveryPage::addBackupRow(QTreeWidgetItem* product, std::size_t index, const fix::TBackupFile& item,
                                 bool old) {
  auto* row = product ? new QTreeWidgetItem(product) : new QTreeWidgetItem(tree_);
  const std::string location = core::backupLocation(item);
  // The caption is the description and location on two lines; only when both are empty is the
  // backup file name shown instead.
  row->setText(0, item.Description.empty() && location.empty() ? text(item.BFile)
                                                                 : text(item.Description + "\n" + location));
  row->setText(1, text(item.Date));
  row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  row->setIcon(2, style()->standardIcon(typeImage(item.BackupType)));
  row->setToolTip(2, text(std::string(fix::BackupTypeName(item.BackupType))));
  row->setToolTip(0, text(item.BFile));
  row->setData(0, kKindRole, kBackupRow);
  row->setData(0, kIndexRole, QVariant::fromValue<qulonglong>(index));
  row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
  row->setCheckState(0, Qt::Unchecked);
  // Old rows are greyed with the disabled text colour but stay checkable.
  if (old) {
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    for (int column = 0; column < 3; ++column) row->setForeground(column, grey);
  }
}

void TRecoveryPage::addDamagedRows() {
  // No group is added when nothing is damaged.
  if (manager_->Damaged().empty()) return;
  auto* group = new QTreeWidgetItem(tree_, {QStringLiteral("Damaged archives")});
  // The group and its rows are marked damaged so checkAll skips the group; none of them is
  // checkable.
  group->setData(0, kKindRole, kDamagedRow);
  for (const fix::DamagedBackup& damaged : manager_->Damaged()) {
    auto* row = new QTreeWidgetItem(group, {text(damaged.BFile + "\n" + damaged.Reason)});
    row->setData(0, kKindRole, kDamagedRow);
    row->setToolTip(0, text(damaged.BFile));
  }
}

QTreeWidgetItem* TRecoveryPage::focusedProduct() const {
  QTreeWidgetItem* item = tree_->currentItem();
  // A backup row leads to its parent product; top-level backups, damaged rows and no current row
  // give null.
  if (item && kindOf(item) == kBackupRow && item->parent()) item = item->parent();
  return item && kindOf(item) == kProductRow ? item : nullptr;
}

void TRecoveryPage::updateProductActions() {
  const bool focused = focusedProduct() != nullptr;
  for (QAction* action : {selectProduct_, selectProductOnly_, deselectProduct_}) action->setEnabled(focused);
}

void TRecoveryPage::checkAll(Qt::CheckState state) {
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = tree_->topLevelItem(i);
    // Works on top-level rows only: a tri-state product row passes the state down to its backups,
    // and top-level backups are set directly.
    if (kindOf(row) != kDamagedRow) row->setCheckState(0, state);
  }
}

void TRecoveryPage::checkFocusedProduct(Qt::CheckState state) {
  if (QTreeWidgetItem* product = focusedProduct()) product->setCheckState(0, state);
}

void TRecoveryPage::checkOld() {
  const fix::BackupTime now = fix::LocalNow();
  const int agedDays = core::recoveryAgedDays(session_);
  QTreeWidgetItemIterator it(tree_);
  // Walks every row at any depth.
  for (; *it; ++it) {
    QTreeWidgetItem* row = *it;
    if (kindOf(row) != kBackupRow) continue;
    const auto& item = manager_->Backups()[row->data(0, kIndexRole).toULongLong()];
    // Only checks, never unchecks: rows already checked stay checked.
    if (fix::IsBackupOld(item.Date2(), now, agedDays)) row->setCheckState(0, Qt::Checked);
  }
}

std::vector<QTreeWidgetItem*> TRecoveryPage::checkedBackupRows() const {
  std::vector<QTreeWidgetItem*> rows;
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if (kindOf(*it) == kBackupRow && (*it)->checkState(0) == Qt::Checked) rows.push_back(*it);
  return rows;
}

void TRecoveryPage::recover(bool restore) {
  const char* confirmation = restore ? "RecoveryRestoreConfirmation" : "RecoveryPurgeConfirmation";
  // The confirmation setting defaults to on; with it off, the action runs at once.
  if (core::settings(session_).ReadSetting("Main\\Confirmation", true) &&
      core::asker(session_).ask(core::messageQuestion(confirmation, core::Buttons::YesNo, core::Answer::No)) !=
          core::Answer::Yes)
    return;
  const std::vector<QTreeWidgetItem*> rows = checkedBackupRows();
  std::vector<std::size_t> indexes;
  for (QTreeWidgetItem* row : rows) indexes.push_back(row->data(0, kIndexRole).toULongLong());
  const core::RecoveryAction action = restore ? core::RecoveryAction::Restore : core::RecoveryAction::Purge;
  // The checked indexes pass through onePerArchive before anything is applied.
  for (const std::size_t index : core::onePerArchive(manager_->Backups(), indexes)) {
    const fix::RecoveryOutcome outcome = core::applyRecovery(session_, manager_->Backups(), index, action);
    // Notes are shown whether or not the step succeeded.
    for (const std::string& note : outcome.notes) core::asker(session_).tell(note, core::Severity::Information);
    if (outcome.ok()) continue;
    // The outcome says which file or key failed; the fixed text alone would not.
    const std::string shown = restore ? config::Message("RecoveryError") + "\n" + outcome.failure : outcome.failure;
    core::asker(session_).tell(shown, core::Severity::Error);
  }
  // The rescan hint comes once after a restore with at least one checked row, even if some steps
  // failed.
  if (restore && !rows.empty())
    core::asker(session_).tell(config::Message("ScanRescanNeeded"), core::Severity::Information);
  // Reloaded because a restore or purge can change the backup list, which the row indexes refer
  // to.
  load();
}

void TRecoveryPage::loadLayout(const config::IniFile& ini, std::string_view section) {
  // Stored widths are read with the defaults as fallback.
  backupColumn_->setWidth(layoutNumber(ini, section, kColumnWidthKeys[0], kColumnWidthDefaults[0]));
  tree_->setColumnWidth(1, layoutNumber(ini, section, kColumnWidthKeys[1], kColumnWidthDefaults[1]));
}

void TRecoveryPage::saveLayout(config::IniFile& ini, std::string_view section) const {
  ini.write(section, kColumnWidthKeys[0], std::to_string(backupColumn_->width()));
  ini.write(section, kColumnWidthKeys[1], std::to_string(tree_->columnWidth(1)));
}

}  // namespace kv::ui
