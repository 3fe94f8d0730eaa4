/*
 * A page editing one of the session's exclusion lists through entries(). Typed lists get a line
 * edit with Add and Remove, while the system-internals list gets only a Remove action. Each row
 * keeps the full entry in kEntryRole, so splitting at "=" only affects what is shown, and removal
 * uses the stored text. For checkable lists, pageShown adds offered entries that are not yet in
 * the list as unchecked rows. Each change to a check mark then rewrites the list from the checked
 * rows. Tree signals are blocked while rows are built, so building never runs takeCheckedRows.
 */
#include "ui/exclusion_list_page.h"

#include <QHeaderView>
#include <QSignalBlocker>

#include "core/cookies_on_disk.h"
#include "core/exclusion_editing.h"
#include "core/file_dialog_history.h"
#include "ui/actions.h"

namespace kv::ui {
namespace {

using rules::ExclusionFile;

// Entries of the system-internals list are a file text, "=" and the kind's
// caption; the page shows them as name and value.
bool isNameValue(ExclusionFile list) { return list == ExclusionFile::SystemInternals; }
// Those entries come from the system-internals tool only.
bool isTyped(ExclusionFile list) { return list != ExclusionFile::SystemInternals; }
// File extensions are offered as the user's dialog history holds them, and
// cookies as the browsers hold them, each with a check mark.
bool isCheckable(ExclusionFile list) { return list == ExclusionFile::FileExt || list == ExclusionFile::Cookies; }

// Item role that holds the entry's unsplit text.
constexpr int kEntryRole = Qt::UserRole;

}  // namespace

TExclusionListPage::TExclusionListPage(const char* objectName, ExclusionFile list, core::Session& session,
                                       QWidget* parent)
    : Page(objectName, session, parent), list_(list), rows_(new QTreeWidget(this)), popup_(new QMenu(this)) {
  // "tabExcludeCookies" names "lvExcludeCookies", "aExcludeCookiesAdd", ...
  const std::string base = std::string(objectName).substr(3);
  if (isTyped(list)) {
    entry_ = new QLineEdit(this);
    entry_->setObjectName(QString::fromStdString("ed" + base));
    body()->addWidget(entry_);
    // Action names follow the base as well, e.g. "a" + base + "Add".
    QAction* add = addToolAction(("a" + base + "Add").c_str(), QStringLiteral("&Add"));
    connect(add, &QAction::triggered, this, [this] { addTyped(); });
    // Pressing Enter in the edit adds the entry just as the action does.
    connect(entry_, &QLineEdit::returnPressed, this, [this] { addTyped(); });
    remove_ = addToolAction(("a" + base + "Remove").c_str(), QStringLiteral("&Remove"));
  } else {
    // The system-internals Remove action has a fixed name, independent of base.
    remove_ = addToolAction("aToolsSystemInternalsRemoveExclusion", QStringLiteral("Remove from exclude list"));
  }
  // Stays disabled until a row is selected.
  remove_->setEnabled(false);
  connect(remove_, &QAction::triggered, this, [this] { removeSelected(); });
  popup_->setObjectName(QString::fromStdString("pm" + base));
  // The toolbar and the popup share this action, so enabling it enables both.
  popup_->addAction(remove_);

  rows_->setObjectName(QString::fromStdString("lv" + base));
  rows_->header()->setObjectName(QString::fromStdString("hdr" + base));
  rows_->setRootIsDecorated(false);
  rows_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  if (isNameValue(list)) rows_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
  else rows_->setHeaderLabels({QStringLiteral("Entry")});
  rows_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(rows_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(rows_->viewport()->mapToGlobal(at)); });
  connect(rows_, &QTreeWidget::itemSelectionChanged, this,
          [this] { remove_->setEnabled(!rows_->selectedItems().isEmpty()); });
  // Fires for any item change, including text; takeCheckedRows returns early for lists that are
  // not checkable.
  connect(rows_, &QTreeWidget::itemChanged, this, [this] { takeCheckedRows(); });
  body()->addWidget(rows_, 1);
}

void TExclusionListPage::pageShown() {
  // Without the block, each addRow and setCheckState would fire itemChanged, and takeCheckedRows
  // would replace entries() with the rows built so far.
  const QSignalBlocker block(rows_);
  rows_->clear();
  for (const std::string& entry : entries()) addRow(entry, true);
  if (isCheckable(list_)) {
    const auto& target = core::target(session_);
    const auto offered =
        list_ == ExclusionFile::Cookies ? core::cookiesOnDisk(target) : core::fileDialogHistoryKinds(target.registry());
    for (const std::string& entry : offered)
      if (!core::containsExclusion(entries(), entry)) addRow(entry, false);
  }
  remove_->setEnabled(false);
}

void TExclusionListPage::addRow(const std::string& entry, bool checked) {
  auto* row = new QTreeWidgetItem(rows_);
  row->setData(0, kEntryRole, QString::fromStdString(entry));
  // The split is at the last '=': "a=b=c" shows name "a=b" and value "c"; an entry without '='
  // fills the first column whole.
  const std::size_t equals = entry.rfind('=');
  if (isNameValue(list_) && equals != std::string::npos) {
    row->setText(0, QString::fromStdString(entry.substr(0, equals)));
    row->setText(1, QString::fromStdString(entry.substr(equals + 1)));
  } else {
    row->setText(0, QString::fromStdString(entry));
  }
  if (isCheckable(list_)) {
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  }
}

void TExclusionListPage::addTyped() {
  // The new row shows entries().back(), the entry as addExclusion stored it; the edit is cleared
  // whether or not anything was added.
  if (core::addExclusion(entries(), entry_->text().toStdString())) {
    // Blocked so the new row's check state does not run takeCheckedRows.
    const QSignalBlocker block(rows_);
    addRow(entries().back(), true);
  }
  entry_->clear();
}

void TExclusionListPage::removeSelected() {
  for (QTreeWidgetItem* row : rows_->selectedItems())
    core::removeExclusion(entries(), row->data(0, kEntryRole).toString().toStdString());
  // Rebuilding clears the selection, disables Remove and brings back offered entries of checkable
  // lists as unchecked rows.
  pageShown();
}

void TExclusionListPage::takeCheckedRows() {
  if (!isCheckable(list_)) return;
  std::vector<std::string> checked;
  for (int i = 0; i < rows_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = rows_->topLevelItem(i);
    if (row->checkState(0) == Qt::Checked) checked.push_back(row->data(0, kEntryRole).toString().toStdString());
  }
  // Replaces the whole list in row order: with three rows and the middle one unchecked, the list
  // holds the first and third.
  entries() = std::move(checked);
}

}  // namespace kv::ui
