/*
 * Shared base of the inspection list pages. The constructor builds the tree and three actions,
 * Refresh, Export and Copy, named from the page's object name. refresh clears the rows, calls the
 * subclass's readLists and fillRows, and sizes the columns. exportLines puts the program files
 * header before the subclass's reportLines, reading the list first if it never was. The snapshot
 * helpers turn file errors into one message via tellNotSaved.
 */
#include "ui/system_list_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>

#include "config/messages.h"
#include "core/asking.h"
#include "core/session.h"
#include "core/session_operations.h"
#include "scan/report_save.h"
#include "tools/system_report.h"

namespace kv::ui {

SystemListPage::SystemListPage(const char* objectName, const char* listName, const QStringList& headers,
                               std::string exportName, core::Session& session, QWidget* parent)
    : Page(objectName, session, parent), list_(new QTreeWidget(this)), exportName_(std::move(exportName)) {
  const QString name = QString::fromLatin1(listName);
  list_->setObjectName(name);
  list_->header()->setObjectName(name + QStringLiteral("Header"));
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels(headers);
  // Several rows can be selected; subclasses may narrow this.
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  body()->addWidget(list_, 1);
  const QString prefix = QString::fromLatin1(objectName);
  // Example: page "tabToolsStartup" gives the action "tabToolsStartupRefresh".
  connect(addToolAction((prefix + QStringLiteral("Refresh")).toLatin1().constData(), QStringLiteral("&Refresh")),
          &QAction::triggered, this, [this] { refresh(); });
  connect(addToolAction((prefix + QStringLiteral("Export")).toLatin1().constData(), QStringLiteral("&Export...")),
          &QAction::triggered, this, [this] { exportToFile(); });
  connect(addToolAction((prefix + QStringLiteral("Copy")).toLatin1().constData(), QStringLiteral("Copy to Clipboard")),
          &QAction::triggered, this, [this] {
            std::string text;
            // Each line ends with CR LF.
            for (const std::string& line : exportLines()) text += line + "\r\n";
            QGuiApplication::clipboard()->setText(QString::fromStdString(text));
          });
}

tools::TargetFiles& SystemListPage::files() {
  // Created on first use and kept for the life of the page, across refreshes.
  if (!files_) files_ = std::make_unique<tools::TargetFiles>(*session_.target);
  return *files_;
}

void SystemListPage::refresh() {
  list_->clear();
  // Set before reading, so a failed read is not retried by exportLines.
  read_ = true;
  try {
    readLists();
  } catch (const std::exception& e) {
    core::asker(session_).tell(std::string("The list could not be read completely: ") + e.what(),
                               core::Severity::Warning);
  }
  // Runs even after a failed read, so whatever was read is still shown.
  fillRows();
  // Every column is fitted to its contents after each refresh.
  for (int column = 0; column < list_->columnCount(); ++column) list_->resizeColumnToContents(column);
}

std::vector<std::string> SystemListPage::exportLines() {
  // An export or copy before the page was shown reads the list first.
  if (!read_) refresh();
  std::vector<std::string> lines = tools::ProgramFilesHeader(session_.programFolder);
  for (std::string& line : reportLines()) lines.push_back(std::move(line));
  return lines;
}

void SystemListPage::tellNotSaved(const std::exception& e) {
  core::asker(session_).tell(config::Message("WarningMissingRights") + "\n" + e.what(), core::Severity::Error);
}

tools::SnapshotComparison SystemListPage::compareWithSnapshot(const tools::TSystemLogCollection& list,
                                                             const std::filesystem::path& file) {
  try {
    return tools::OpenSnapshot(list, file);
  } catch (const std::exception& e) {
    tellNotSaved(e);
  }
  // After a failure an empty comparison is returned.
  return {};
}

void SystemListPage::saveSnapshot(const tools::TSystemLogCollection& list, const std::filesystem::path& file) {
  try {
    tools::SaveSnapshot(list, file);
  } catch (const std::exception& e) {
    tellNotSaved(e);
  }
  // Refreshes whether or not the save worked, so rows are compared with the snapshot file as it
  // now is.
  refresh();
}

void SystemListPage::exportToFile() {
  // The proposed file is exportName_ in the logs folder of the data folder; the question's key is
  // the page's object name plus "Export".
  const core::FileQuestion question{objectName().toStdString() + "Export", "Export...", core::FileChoice::Save,
                                    config::Message("StrFilterText") + " (*.txt)",
                                    core::dataFolder(session_) / core::kLogsFolder / exportName_};
  const auto file = core::asker(session_).askFile(question);
  // Cancelled: nothing is written.
  if (!file) return;
  try {
    scan::saveReportFile(*file, exportLines());
  } catch (const std::exception& e) {
    tellNotSaved(e);
  }
}

}  // namespace kv::ui
