/*
 * Shows and edits everything the target starts by itself. readLists rebuilds the startup list from
 * the target on each refresh, keeps the startup info database after its first load, and compares
 * the list with the saved snapshot. fillRows stores each entry's list index in its row, which
 * every action reads back. Each action builds a TStartupChanges over the current list, applies it
 * entry by entry, tells each failure as a warning, then calls refresh so rows and indexes match
 * the target again.
 */
#include "ui/startup_page.h"

#include <algorithm>

#include "config/messages.h"
#include "core/asking.h"
#include "core/recovery_list.h"
#include "core/session.h"
#include "core/session_operations.h"
#include "platform/windows_target.h"
#include "tools/startup_changes.h"
#include "ui/change_command_dialog.h"
#include "ui/new_run_value_dialog.h"

namespace kv::ui {
namespace {

// Role under which each row keeps its entry's index in list_.
constexpr int kIndexRole = Qt::UserRole;
// Language passed to the startup info lookup.
constexpr const char* kInfoLanguage = "English";

QString text(const std::string& s) { return QString::fromStdString(s); }

// Each known category gets its own background; any other category shares the default one.
QColor colourOf(tools::TStartupCategory category) {
  switch (category) {
    case tools::TStartupCategory::scRegular: return QColor(0xC8, 0xF0, 0xC8);
    case tools::TStartupCategory::scMalware: return QColor(0xF4, 0xB8, 0xB8);
    default: return QColor(0xF8, 0xF0, 0xB0);
  }
}

// Example: "C:\dir\prog.exe" gives "prog.exe"; a path without a slash is returned whole.
std::string ownName(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TStartupPage::TStartupPage(core::Session& session, QWidget* parent)
    : SystemListPage("tabToolsStartup", "lvToolsStartup",
                     {QStringLiteral("Location"), QStringLiteral("Name"), QStringLiteral("Status"),
                      QStringLiteral("Command"), QStringLiteral("File"), QStringLiteral("User"), QStringLiteral("New")},
                     "TarvexKV.System startup report.txt", session, parent) {
  connect(addToolAction("aToolsRunEnable", QStringLiteral("&Enable")), &QAction::triggered, this,
          [this] { setSelectedEnabled(true); });
  connect(addToolAction("aToolsRunDisable", QStringLiteral("&Disable")), &QAction::triggered, this,
          [this] { setSelectedEnabled(false); });
  connect(addToolAction("aToolsRunDelete", QStringLiteral("De&lete")), &QAction::triggered, this,
          [this] { deleteSelected(); });
  connect(addToolAction("aToolsRunNew", QStringLiteral("&New...")), &QAction::triggered, this,
          [this] { insertEntry(); });
  connect(addToolAction("aToolsRunChange", QStringLiteral("&Change command...")), &QAction::triggered, this,
          [this] { changeCommand(); });
  connect(addToolAction("aToolsRunSnapshot", QStringLiteral("Create &snapshot")), &QAction::triggered, this,
          [this] { createSnapshot(); });
}

std::filesystem::path TStartupPage::snapshotFile() const {
  return core::dataFolder(session_) / "Snapshots" / "System startup.csv";
}

void TStartupPage::readLists() {
  // The info database is read once from the program's Includes folder and kept across refreshes.
  if (!info_) info_ = std::make_unique<tools::TStartupInfoList>(session_.programFolder / "Includes");
  list_ = std::make_unique<tools::TStartupList>(files());
  // Set before Refresh so it applies to this reading.
  list_->StoreEmptyData = false;
  list_->Refresh();
  // Compared after Refresh, so the comparison sees the entries just read.
  snapshot_ = compareWithSnapshot(*list_, snapshotFile());
}

void TStartupPage::fillRows() {
  for (std::size_t i = 0; i < list_->Count(); ++i) {
    const tools::TStartupItem& item = (*list_)[i];
    const bool fresh = snapshot_.IsNew(item);
    auto* row = new QTreeWidgetItem({text(item.LocationText()), text(item.Value),
                                     text(std::string(tools::StatusName(item.Status))), text(item.CommandLine),
                                     text(item.Filename), text(item.LocationUser),
                                     fresh ? QStringLiteral("new") : QString()});
    // The entry index lets selectedEntries and changeCommand find the entry behind a row.
    row->setData(0, kIndexRole, QVariant::fromValue<qulonglong>(i));
    // Looked up by the value name and the bare file name, not the full path.
    const tools::StartupColouring colouring =
        tools::ColouringOf(info_->Lookup(item.Value, ownName(item.Filename), kInfoLanguage));
    for (int column = 0; column < row->columnCount(); ++column) {
      // Entries the database does not know keep the default background.
      if (colouring.found) row->setBackground(column, colourOf(colouring.category));
      if (fresh) {
        QFont bold = row->font(column);
        bold.setBold(true);
        row->setFont(column, bold);
      }
    }
    list().addTopLevelItem(row);
  }
}

std::vector<std::string> TStartupPage::reportLines() { return list_->ReportLines(files(), false, false); }

std::vector<std::size_t> TStartupPage::selectedEntries() const {
  std::vector<std::size_t> indexes;
  for (const QTreeWidgetItem* row : list().selectedItems())
    indexes.push_back(static_cast<std::size_t>(row->data(0, kIndexRole).toULongLong()));
  // Ascending order, which deleteSelected relies on to walk from the back.
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

void TStartupPage::setSelectedEnabled(bool enabled) {
  // Nothing read yet, so there is nothing to change.
  if (!list_) return;
  tools::TStartupChanges changes(*list_, *session_.target, core::toolBackups(session_));
  for (const std::size_t index : selectedEntries()) {
    const tools::ToolChange change = changes.SetEnabled(index, enabled);
    // A failed entry is told and the remaining entries are still tried.
    if (!change.done) core::asker(session_).tell(change.failure, core::Severity::Warning);
  }
  refresh();
}

void TStartupPage::deleteSelected() {
  const std::vector<std::size_t> indexes = selectedEntries();
  // With no selection the user is not even asked.
  if (!list_ || indexes.empty()) return;
  const core::Question question{"ToolsRunDelete", config::Message("ResultsFixConfirmation"), core::Buttons::YesNo};
  // Any answer but Yes cancels the whole deletion.
  if (core::asker(session_).ask(question) != core::Answer::Yes) return;
  tools::TStartupChanges changes(*list_, *session_.target, core::toolBackups(session_));
  // From the last to the first: a deleted entry leaves the list, moving
  // the ones after it.
  for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) {
    // Example: with indexes {2, 5}, 5 goes first; deleting 2 first would have moved the entry at 5
    // to 4.
    const tools::ToolChange change = changes.Delete(*index);
    if (!change.done) core::asker(session_).tell(change.failure, core::Severity::Warning);
  }
  refresh();
}

std::string TStartupPage::currentUserHive() const {
  const platform::UserProfile* user = session_.target->currentUser();
  // Empty when there is no current user or that user's hive is not mounted.
  return user && user->hiveMounted ? user->sid : std::string();
}

void TStartupPage::insertEntry() {
  // Reads the list first if the page was never shown, since the change works on list_.
  if (!list_) refresh();
  TformNewRunValue dialog(session_, currentUserHive(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  tools::TStartupChanges changes(*list_, *session_.target, core::toolBackups(session_));
  const tools::ToolChange change = changes.Insert(dialog.entry());
  if (!change.done)
    core::asker(session_).tell("The new entry was not made: " + change.failure, core::Severity::Warning);
  refresh();
}

void TStartupPage::changeCommand() {
  const QTreeWidgetItem* current = list().currentItem();
  if (!list_ || !current) return;
  // The index stored by fillRows for this row.
  const auto index = static_cast<std::size_t>(current->data(0, kIndexRole).toULongLong());
  const tools::TStartupItem& item = (*list_)[index];
  TChangeCommandDialog dialog(item.Value, item.CommandLine, this);
  // Cancelled, or the same command given back: nothing is written.
  if (dialog.exec() != QDialog::Accepted || dialog.command() == item.CommandLine) return;
  tools::TStartupChanges changes(*list_, *session_.target, core::toolBackups(session_));
  const tools::ToolChange change = changes.ChangeCommand(index, dialog.command());
  if (!change.done)
    core::asker(session_).tell("The command of " + item.DisplayName() + " was not changed: " + change.failure,
                               core::Severity::Warning);
  refresh();
}

void TStartupPage::createSnapshot() {
  if (!list_) refresh();
  // saveSnapshot refreshes afterwards, so the list is compared with the snapshot just saved and no
  // entry shows as new.
  saveSnapshot(*list_, snapshotFile());
}

}  // namespace kv::ui
