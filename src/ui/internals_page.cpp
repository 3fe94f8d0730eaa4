/*
 * Runs the system-internals check on the target and lists each problem found as a checkable row.
 * The user can fix the checked rows, exclude the selected ones, or copy or export the list.
 * entries_ holds the entries, and each row stores its index into entries_ under kIndexRole. Every
 * rebuild therefore clears both and re-adds through addRow, which keeps the indexes matching. The
 * TSysInternals runner and its target files are made on first use and then kept. updateActions
 * keeps Check, Fix and Exclude in step with the running state, the check marks and the selection.
 */
#include "ui/internals_page.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>

#include "config/messages.h"
#include "config/settings_tree.h"
#include "core/asking.h"
#include "core/internals_exclusions.h"
#include "core/recovery_list.h"
#include "core/session.h"
#include "core/session_operations.h"
#include "scan/report_save.h"
#include "tools/internals_repair.h"
#include "tools/system_report.h"
#include "ui/path_dialog.h"

namespace kv::ui {
namespace {

using tools::TSysInternalsSet;

constexpr int kIndexRole = Qt::UserRole;

QString text(const std::string& s) { return QString::fromStdString(s); }

// Compares only the fields that locate an entry, leaving out its caption and failure text, so an
// entry returned after repair still matches the row it came from.
bool sameEntry(const TSysInternalsSet& a, const TSysInternalsSet& b) {
  return a.category == b.category && a.root == b.root && a.keyPath == b.keyPath && a.entryName == b.entryName &&
         a.linkFile == b.linkFile && a.view == b.view;
}

}  // namespace

TSystemInternalsPage::TSystemInternalsPage(core::Session& session, QWidget* parent)
    : Page("tabToolsSystemInternals", session, parent),
      list_(new QTreeWidget(this)),
      progress_(new QProgressBar(this)),
      popup_(new QMenu(this)) {
  list_->setObjectName(QStringLiteral("lvSysInternals"));
  list_->header()->setObjectName(QStringLiteral("lvSysInternalsHeader"));
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Category"), QStringLiteral("Problem")});
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(list_->viewport()->mapToGlobal(at)); });
  body()->addWidget(list_, 1);
  progress_->setObjectName(QStringLiteral("pgSysInternals"));
  progress_->hide();
  body()->addWidget(progress_);
  popup_->setObjectName(QStringLiteral("popupSysInternals"));

  check_ = addToolAction("aToolsSystemInternalsCheck", QStringLiteral("Check"));
  connect(check_, &QAction::triggered, this, [this] { check(); });
  fix_ = addToolAction("aToolsSystemInternalsFix", QStringLiteral("Fix selected problems"));
  connect(fix_, &QAction::triggered, this, [this] { fix(); });
  connect(addToolAction("aToolsSystemInternalsSelectAll", QStringLiteral("&Select all")), &QAction::triggered, this,
          [this] { setChecks(true); });
  connect(addToolAction("aToolsSystemInternalsDeSelectAll", QStringLiteral("&Deselect all")), &QAction::triggered,
          this, [this] { setChecks(false); });
  connect(addToolAction("aToolsSystemInternalsCopyClipboard", QStringLiteral("Copy to Clipboard")),
          &QAction::triggered, this, [this] {
            std::string all;
            for (const std::string& line : exportLines()) all += line + "\r\n";
            QGuiApplication::clipboard()->setText(text(all));
          });
  connect(addToolAction("aToolsSystemInternalsExport", QStringLiteral("&Export...")), &QAction::triggered, this,
          [this] { exportToFile(); });
  exclude_ = popup_->addAction(QStringLiteral("Exclude this entry from further searches"));
  exclude_->setObjectName(QStringLiteral("aToolsSystemInternalsExclude"));
  connect(exclude_, &QAction::triggered, this, [this] { exclude(); });
  connect(list_, &QTreeWidget::itemChanged, this, [this] { updateActions(); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { updateActions(); });
  updateActions();
}

tools::TSysInternals& TSystemInternalsPage::internals() {
  if (!internals_) {
    // files_ is made first and handed to the runner; fix also passes it to the path dialog.
    files_ = std::make_unique<tools::TargetFiles>(*session_.target);
    internals_ = std::make_unique<tools::TSysInternals>(*files_);
  }
  return *internals_;
}

void TSystemInternalsPage::addRow(const TSysInternalsSet& entry) {
  std::string caption = entry.fileText;
  // Broken links also show the link's file name: a link file C:\A\b.lnk adds " (b.lnk)". With no
  // backslash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is used.
  if (entry.category == tools::InternalsCategory::BrokenLink)
    caption += " (" + entry.linkFile.substr(entry.linkFile.rfind('\\') + 1) + ")";
  auto* row = new QTreeWidgetItem({text(caption), text(entry.Category()), text(entry.failure)});
  row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
  // New rows start checked, so Fix covers every listed problem unless the user unchecks some.
  row->setCheckState(0, Qt::Checked);
  // The index is taken before push_back below, so it equals the entry's position in entries_.
  row->setData(0, kIndexRole, static_cast<qulonglong>(entries_.size()));
  // A startup entry whose file could not be made out has no caption: the
  // hint says where it is.
  row->setToolTip(0, text(platform::rootLongName(entry.root) + entry.keyPath + entry.entryName));
  // Only rows with a failure text get a red Problem column.
  if (!entry.failure.empty()) row->setForeground(2, QBrush(Qt::red));
  entries_.push_back(entry);
  list_->addTopLevelItem(row);
}

void TSystemInternalsPage::check() {
  tools::TSysInternals& run = internals();
  // Running is tested here because processEvents in OnProgress can deliver another Check trigger
  // during a run.
  if (run.Running()) return;
  list_->clear();
  entries_.clear();
  progress_->show();
  // Excluded entries are dropped as they are found. The exclusion list is read from the session
  // for each entry.
  run.OnFound = [this](const TSysInternalsSet& entry) {
    if (!tools::IsExcludedEntry(entry, session_.exclusions[rules::ExclusionFile::SystemInternals])) addRow(entry);
  };
  run.OnProgress = [this](const std::string&, int count, int index) {
    // count is the total and index counts from zero, so the bar is full at the last item.
    progress_->setMaximum(count);
    progress_->setValue(index + 1);
    // The window stays responsive; the run guard keeps a second check out.
    QCoreApplication::processEvents();
  };
  updateActions();
  try {
    run.Check();
  } catch (const tools::InternalsBusy& e) {
    core::asker(session_).tell(e.what(), core::Severity::Warning);
  }
  progress_->hide();
  for (int column = 0; column < list_->columnCount(); ++column) list_->resizeColumnToContents(column);
  updateActions();
}

void TSystemInternalsPage::fix() {
  tools::TSysInternals& run = internals();
  if (run.Running()) return;
  std::vector<TSysInternalsSet> checked;
  // Checked rows are gathered in list order through their stored indexes.
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->checkState(0) == Qt::Checked)
      checked.push_back(entries_.at(list_->topLevelItem(i)->data(0, kIndexRole).toULongLong()));
  if (checked.empty()) return;
  // Backups are made only when Main\CreateSystemBackups is set, which defaults to true.
  tools::InternalsRepair repair(*session_.target, core::toolBackups(session_),
                                core::settings(session_).ReadSetting("Main\\CreateSystemBackups", true));
  std::vector<TSysInternalsSet> kept;
  try {
    // For each entry the repair asks about, the callback shows a path dialog and returns the
    // user's decision.
    kept = tools::RepairInternals(run, repair, checked, [this](const TSysInternalsSet& entry) {
      TformPathDialog dialog(entry, *files_, this);
      dialog.exec();
      return dialog.decision();
    });
  } catch (const tools::InternalsBusy& e) {
    core::asker(session_).tell(e.what(), core::Severity::Warning);
    return;
  }
  // Unchecked entries stay as they were; checked ones go unless their
  // change failed.
  std::vector<TSysInternalsSet> shown;
  // kept is walked in step with the checked rows, in order. With rows A (checked), B (unchecked)
  // and C (checked) and kept = [C], A does not match kept[0] and is dropped. B stays, and C
  // matches and is shown with the data kept returned.
  std::size_t next = 0;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = list_->topLevelItem(i);
    const TSysInternalsSet& entry = entries_.at(row->data(0, kIndexRole).toULongLong());
    if (row->checkState(0) != Qt::Checked) shown.push_back(entry);
    else if (next < kept.size() && sameEntry(kept[next], entry)) shown.push_back(kept[next++]);
  }
  list_->clear();
  entries_.clear();
  // Rebuilding through addRow renumbers the indexes and checks every remaining row again,
  // including rows that were unchecked.
  for (const TSysInternalsSet& entry : shown) addRow(entry);
  updateActions();
}

void TSystemInternalsPage::exclude() {
  std::vector<TSysInternalsSet> chosen;
  std::vector<TSysInternalsSet> rest;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = list_->topLevelItem(i);
    const TSysInternalsSet& entry = entries_.at(row->data(0, kIndexRole).toULongLong());
    (row->isSelected() ? chosen : rest).push_back(entry);
  }
  if (chosen.empty()) return;
  // Selection, not the check marks, decides what is excluded. The remaining rows are re-added,
  // which checks them all again.
  core::ExcludeInternals(session_, chosen);
  list_->clear();
  entries_.clear();
  for (const TSysInternalsSet& entry : rest) addRow(entry);
  updateActions();
}

void TSystemInternalsPage::setChecks(bool checked) {
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    list_->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TSystemInternalsPage::updateActions() {
  // Before the runner exists, nothing counts as running.
  const bool running = internals_ && internals_->Running();
  bool anyChecked = false;
  // The loop stops at the first checked row.
  for (int i = 0; i < list_->topLevelItemCount() && !anyChecked; ++i)
    anyChecked = list_->topLevelItem(i)->checkState(0) == Qt::Checked;
  check_->setEnabled(!running);
  fix_->setEnabled(!running && anyChecked);
  // Exclude follows the selection, not the check marks.
  exclude_->setEnabled(!list_->selectedItems().isEmpty());
}

std::vector<std::string> TSystemInternalsPage::exportLines() const {
  // The export starts with the program-files header, then lists the entries in row order.
  std::vector<std::string> lines = tools::ProgramFilesHeader(session_.programFolder);
  std::vector<TSysInternalsSet> listed;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    listed.push_back(entries_.at(list_->topLevelItem(i)->data(0, kIndexRole).toULongLong()));
  for (std::string& line : tools::InternalsReportLines(listed)) lines.push_back(std::move(line));
  return lines;
}

void TSystemInternalsPage::exportToFile() {
  const core::FileQuestion question{"aToolsSystemInternalsExport", "&Export...", core::FileChoice::Save,
                                    config::Message("StrFilterText") + " (*.txt)",
                                    core::dataFolder(session_) / core::kLogsFolder / "TarvexKV.System internals.txt"};
  const auto file = core::asker(session_).askFile(question);
  // A cancelled file dialog saves nothing.
  if (!file) return;
  try {
    scan::saveReportFile(*file, exportLines());
  } catch (const std::exception&) {
    // A report that cannot be written is not worth an error box here.
  }
}

}  // namespace kv::ui
