/*
 * Lists the session's single exclusions and removes the selected ones from both the widget and the
 * session's list. One action serves both the tool bar and the context menu, so its enabled state
 * follows the selection in both places.
 */
#include "ui/single_exclusions_page.h"

#include "core/exclusion_editing.h"

namespace kv::ui {

TSingleExclusionsPage::TSingleExclusionsPage(core::Session& session, QWidget* parent)
    : Page("tabExcludeSingles", session, parent), list_(new QListWidget(this)), popup_(new QMenu(this)) {
  remove_ = addToolAction("aRemoveFromSingleExcludeList", QStringLiteral("&Remove this exclude from the list"));
  remove_->setEnabled(false);
  connect(remove_, &QAction::triggered, this, [this] { removeSelected(); });
  popup_->setObjectName(QStringLiteral("pmExcludeSingles"));
  popup_->addAction(remove_);
  list_->setObjectName(QStringLiteral("lbExcludeSingles"));
  // Several rows can be selected and removed at once.
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(list_->viewport()->mapToGlobal(at)); });
  connect(list_, &QListWidget::itemSelectionChanged, this,
          [this] { remove_->setEnabled(!list_->selectedItems().isEmpty()); });
  body()->addWidget(list_);
}

void TSingleExclusionsPage::pageShown() {
  list_->clear();
  for (const std::string& entry : core::exclusionList(session_, rules::ExclusionFile::Single))
    list_->addItem(QString::fromStdString(entry));
  // A refilled list has no selection, so the action starts disabled.
  remove_->setEnabled(false);
}

void TSingleExclusionsPage::removeSelected() {
  for (QListWidgetItem* row : list_->selectedItems()) {
    // Each entry is removed by its text. selectedItems() returns its own list, so deleting rows
    // does not disturb the loop.
    core::removeExclusion(core::exclusionList(session_, rules::ExclusionFile::Single), row->text().toStdString());
    delete row;
  }
  remove_->setEnabled(!list_->selectedItems().isEmpty());
}

}  // namespace kv::ui
