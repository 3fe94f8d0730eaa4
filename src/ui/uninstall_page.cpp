/*
 * Lists the programs in the target's Uninstall keys. Each row shows a two-line summary; the
 * current row is replaced by the entry's full report and the previous row goes back to its
 * summary, while a double click shows the report in a message. Rows keep their entry's index,
 * checked against list_ before use because the list is replaced on each refresh. One entry at a
 * time can be deleted after confirmation, then the list is read again.
 */
#include "ui/uninstall_page.h"

#include <QStyle>

#include "config/messages.h"
#include "core/asking.h"
#include "core/recovery_list.h"
#include "core/session.h"

namespace kv::ui {
namespace {

constexpr int kIndexRole = Qt::UserRole;

QString text(const std::string& s) { return QString::fromStdString(s); }

// What a row shows while it is not the selected one.
QString summary(const tools::TUninstallItem& item) {
  // Falls back to the key when there is no display name; the uninstall command goes on the second
  // line.
  return text(item.DisplayNameText.empty() ? item.Key : item.DisplayNameText) + QLatin1Char('\n') +
         text(item.UninstallString);
}

std::size_t indexOf(const QTreeWidgetItem& row) {
  return static_cast<std::size_t>(row.data(0, kIndexRole).toULongLong());
}

}  // namespace

TUninstallPage::TUninstallPage(core::Session& session, QWidget* parent)
    : SystemListPage("tabToolsUninstall", "lvToolsUninstall", {QStringLiteral("Program"), QStringLiteral("Version")},
                     "TarvexKV.Uninstall report.txt", session, parent) {
  // Single selection, since deletion and details work on the current row only.
  list().setSelectionMode(QAbstractItemView::SingleSelection);
  connect(addToolAction("aToolsUninstallDelete", QStringLiteral("&Delete")), &QAction::triggered, this,
          [this] { deleteSelected(); });
  connect(addToolAction("aToolsUninstallSnapshot", QStringLiteral("Create snapshot")), &QAction::triggered, this,
          [this] { createSnapshot(); });
  connect(&list(), &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // Before the first read there are no entries to show.
    if (!list_) return;
    if (previous && indexOf(*previous) < list_->Count()) previous->setText(0, summary((*list_)[indexOf(*previous)]));
    if (current && indexOf(*current) < list_->Count()) current->setText(0, details(indexOf(*current)));
  });
  connect(&list(), &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
    if (list_ && row) core::asker(session_).tell(details(indexOf(*row)).toStdString(), core::Severity::Information);
  });
}

std::filesystem::path TUninstallPage::snapshotFile() const {
  return core::dataFolder(session_) / "Snapshots" / "Uninstall info.csv";
}

void TUninstallPage::readLists() {
  list_ = std::make_unique<tools::TUninstallList>(files());
  list_->Refresh();
  snapshot_ = compareWithSnapshot(*list_, snapshotFile());
}

QString TUninstallPage::details(std::size_t index) {
  std::vector<std::string> lines;
  (*list_)[index].ReportLines(lines, files());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  QStringList trimmed;
  for (const std::string& line : lines) trimmed.push_back(text(line).trimmed());
  return trimmed.join(QLatin1Char('\n'));
}

void TUninstallPage::fillRows() {
  // An empty list is taken as missing rights, told as an error, and no rows are made.
  if (!list_ || list_->Count() == 0) {
    core::asker(session_).tell(config::Message("WarningMissingRights"), core::Severity::Error);
    return;
  }
  // One standard icon, shown only on entries that have an icon file.
  const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
  for (std::size_t i = 0; i < list_->Count(); ++i) {
    const tools::TUninstallItem& item = (*list_)[i];
    auto* row = new QTreeWidgetItem({summary(item), text(item.DisplayVersion)});
    row->setData(0, kIndexRole, QVariant::fromValue<qulonglong>(i));
    row->setToolTip(0, details(i));
    if (!item.IconFile(files()).empty()) row->setIcon(0, icon);
    // Entries new since the snapshot are bold in every column.
    if (snapshot_.IsNew(item))
      for (int column = 0; column < row->columnCount(); ++column) {
        QFont bold = row->font(column);
        bold.setBold(true);
        row->setFont(column, bold);
      }
    list().addTopLevelItem(row);
  }
}

std::vector<std::string> TUninstallPage::reportLines() { return list_->ReportLines(files(), false, false); }

void TUninstallPage::deleteSelected() {
  const QTreeWidgetItem* current = list().currentItem();
  if (!list_ || !current || indexOf(*current) >= list_->Count()) return;
  const std::size_t index = indexOf(*current);
  const tools::TUninstallItem& item = (*list_)[index];
  std::string question = "Do you really want to remove this Uninstall entry (%s) permanently?";
  // Example: key "Foo" and name "Foo App" give "... entry (Foo Foo App) permanently?".
  question.replace(question.find("%s"), 2, item.Key + " " + item.DisplayNameText);
  if (core::asker(session_).ask({"ToolsUninstallDelete", question, core::Buttons::YesNo}) != core::Answer::Yes) return;
  // The list deletes the entry itself, handing the key to the tool backups first.
  const tools::ToolChange change = list_->Delete(index, *session_.target, core::toolBackups(session_));
  if (!change.done)
    core::asker(session_).tell("The Uninstall entry " + item.Key + " was not deleted: " + change.failure,
                               core::Severity::Warning);
  // Read again so rows and their indexes match the target after the deletion.
  refresh();
}

void TUninstallPage::createSnapshot() {
  if (!list_) refresh();
  saveSnapshot(*list_, snapshotFile());
}

}  // namespace kv::ui
