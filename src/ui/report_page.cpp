/*
 * Builds the report page and serves its toolbar actions. The page holds one grid of check boxes,
 * built from kBoxes, and two views that take turns in the same place. viewReport and openOldReport
 * fill the memo and show it. listOldReports fills the cleanup list and shows it instead. Export
 * always writes whatever the memo holds at that moment. The check boxes' states are read into
 * tools::ReportSections for composing, and they are stored with the layout under each row's object
 * name.
 */
#include "ui/report_page.h"

#include <QGridLayout>

#include <fstream>
#include <sstream>

#include "config/messages.h"
#include "core/asking.h"
#include "core/session.h"
#include "core/session_operations.h"
#include "core/system_report_compose.h"
#include "scan/report_save.h"

namespace kv::ui {
namespace {

namespace fs = std::filesystem;

// One check box of the page. The name doubles as the box's object name and its layout key,
// `checked` is its state until a layout is loaded, and `section` is the flag of
// tools::ReportSections that the box sets.
struct BoxRow {
  const char* name;
  const char* caption;
  bool checked;  // at first
  bool tools::ReportSections::*section;
};

// The order here is the order of boxes_. loadLayout, saveLayout and sections pair boxes_[i] with
// kBoxes[i], so entries may only be added or moved here, never in boxes_ alone.
constexpr BoxRow kBoxes[] = {
    {"cbReportResults", "Include results of last check in report.", true, &tools::ReportSections::results},
    {"cbReportSysInfo", "Include system information in report.", true, &tools::ReportSections::systemInformation},
    {"cbReportStartup", "Include startup list in report.", true, &tools::ReportSections::startup},
    {"cbReportBHO", "Include BHO list in report.", true, &tools::ReportSections::helpers},
    {"cbReportActiveX", "Include ActiveX list in report.", true, &tools::ReportSections::activeX},
    {"cbReportProcessList", "Include process list in report.", true, &tools::ReportSections::processes},
    {"cbReportBrowserPages", "Include browser pages in report.", true, &tools::ReportSections::browserPages},
    {"cbReportWinsock", "Include Winsock LSP list in report.", true, &tools::ReportSections::winsock},
    {"cbReportUninstall", "Include uninstall list in report.", false, &tools::ReportSections::uninstall},
    {"cbReportServices", "Include list of services in report.", false, &tools::ReportSections::services},
    {"cbReportExcludeHarmless", "Do not report disabled or known legitimate items.", false,
     &tools::ReportSections::skipHarmless},
};

// Splits the memo's text at each '\n'. An empty memo gives one empty line, and text ending in a
// newline gives an empty last line.
std::vector<std::string> memoLines(const QPlainTextEdit& memo) {
  std::vector<std::string> lines;
  for (const QString& line : memo.toPlainText().split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  return lines;
}

}  // namespace

// The memo starts visible and the cleanup list hidden. Each action's lambda calls one member
// below, and only "Clean up selected" is kept so that its enabled state can follow the check
// marks.
TReportPage::TReportPage(core::Session& session, QWidget* parent)
    : Page("tabToolsReport", session, parent), memo_(new QPlainTextEdit(this)), cleanup_(new QTreeWidget(this)) {
  connect(addToolAction("aToolsReportView", QStringLiteral("&View report")), &QAction::triggered, this,
          [this] { viewReport(); });
  connect(addToolAction("aToolsReportExport", QStringLiteral("&Export...")), &QAction::triggered, this,
          [this] { exportReport(); });
  connect(addToolAction("aToolsReportOpenOld", QStringLiteral("View &previous report")), &QAction::triggered, this,
          [this] { openOldReport(); });
  connect(addToolAction("aToolsReportCleanup", QStringLiteral("Clean up old reports")), &QAction::triggered, this,
          [this] { listOldReports(); });
  connect(addToolAction("aToolsReportOldSelectAll", QStringLiteral("&Select all")), &QAction::triggered, this,
          [this] { checkAllOld(Qt::Checked); });
  connect(addToolAction("aToolsReportOldDeselectAll", QStringLiteral("De&select all")), &QAction::triggered, this,
          [this] { checkAllOld(Qt::Unchecked); });
  cleanupSelected_ = addToolAction("aToolsReportCleanupSelected", QStringLiteral("Clean up selected"));
  connect(cleanupSelected_, &QAction::triggered, this, [this] { deleteCheckedReports(); });
  auto* grid = new QGridLayout;
  int at = 0;
  // Lays the boxes out column by column, six to a column. Index 7, for example, lands at row 7 % 6
  // = 1 of column 7 / 6 = 1, so the 11 boxes fill rows 0 to 5 of column 0 and rows 0 to 4 of
  // column 1.
  for (const BoxRow& row : kBoxes) {
    auto* box = new QCheckBox(QString::fromLatin1(row.caption), this);
    box->setObjectName(QString::fromLatin1(row.name));
    box->setChecked(row.checked);
    grid->addWidget(box, at % 6, at / 6);
    boxes_.push_back(box);
    ++at;
  }
  body()->addLayout(grid);
  memo_->setObjectName(QStringLiteral("memoReport"));
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setFont(QFont(QStringLiteral("Monospace")));
  body()->addWidget(memo_, 1);
  cleanup_->setObjectName(QStringLiteral("lvReportCleanup"));
  cleanup_->setRootIsDecorated(false);
  cleanup_->setHeaderLabels({QStringLiteral("Report file")});
  cleanup_->hide();
  // Every check or uncheck in the list changes an item, so the action follows each click.
  connect(cleanup_, &QTreeWidget::itemChanged, this, [this] { updateCleanupAction(); });
  body()->addWidget(cleanup_, 1);
  // The list is still empty here, so the action starts disabled.
  updateCleanupAction();
}

// A linear search over the boxes by object name. It returns null when no box has that name.
QCheckBox* TReportPage::box(const char* objectName) const {
  for (QCheckBox* box : boxes_)
    if (box->objectName() == QLatin1String(objectName)) return box;
  return nullptr;
}

// A stored "1" checks the box and any other stored value unchecks it. A key that is absent leaves
// the box as it is, at its kBoxes default until a layout is read.
void TReportPage::loadLayout(const config::IniFile& ini, std::string_view section) {
  for (std::size_t i = 0; i < boxes_.size(); ++i)
    if (const auto stored = ini.read(section, kBoxes[i].name)) boxes_[i]->setChecked(*stored == "1");
}

void TReportPage::saveLayout(config::IniFile& ini, std::string_view section) const {
  // Writes "1" or "0", the only values that loadLayout reads as checked or unchecked.
  for (std::size_t i = 0; i < boxes_.size(); ++i) ini.write(section, kBoxes[i].name, boxes_[i]->isChecked() ? "1" : "0");
}

tools::ReportSections TReportPage::sections() const {
  tools::ReportSections sections;
  // Sets each box's flag through its pointer to member. Flags without a box keep the value
  // ReportSections starts with.
  for (std::size_t i = 0; i < boxes_.size(); ++i) sections.*kBoxes[i].section = boxes_[i]->isChecked();
  return sections;
}

// Refills the list from nothing on each call, so files deleted elsewhere in the meantime drop out.
void TReportPage::listOldReports() {
  cleanup_->clear();
  const fs::path logs = core::dataFolder(session_) / core::kLogsFolder;
  // Two passes over the folder, so every .txt file is listed before any .log file. Within one pass
  // the order is that of directory_iterator, which the standard leaves unspecified.
  for (const char* extension : {".txt", ".log"}) {
    std::error_code ec;
    // Errors are not shown. A missing or unreadable folder gives an empty list, and an error part
    // way through keeps the rows found so far.
    for (fs::directory_iterator file(logs, ec), end; !ec && file != end; file.increment(ec)) {
      // The extension must match exactly. Folders and other entries are skipped.
      if (!file->is_regular_file() || file->path().extension() != extension) continue;
      auto* row = new QTreeWidgetItem(cleanup_, {QString::fromStdString(file->path().filename().string())});
      row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
      row->setCheckState(0, Qt::Unchecked);
    }
  }
  memo_->hide();
  cleanup_->show();
  // All new rows start unchecked, so this disables the action until a row is checked.
  updateCleanupAction();
}

void TReportPage::checkAllOld(Qt::CheckState state) {
  for (int i = 0; i < cleanup_->topLevelItemCount(); ++i) cleanup_->topLevelItem(i)->setCheckState(0, state);
}

void TReportPage::updateCleanupAction() {
  bool any = false;
  // Stops at the first checked row.
  for (int i = 0; i < cleanup_->topLevelItemCount() && !any; ++i)
    any = cleanup_->topLevelItem(i)->checkState(0) == Qt::Checked;
  cleanupSelected_->setEnabled(any);
}

void TReportPage::deleteCheckedReports() {
  const fs::path logs = core::dataFolder(session_) / core::kLogsFolder;
  // Walks from the last row to the first, so deleting a row never shifts the rows still to be
  // visited.
  for (int i = cleanup_->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* row = cleanup_->topLevelItem(i);
    if (row->checkState(0) != Qt::Checked) continue;
    const fs::path file = logs / row->text(0).toStdString();
    std::error_code ec;
    // A file that stays keeps its row, still checked.
    if (fs::remove(file, ec)) delete row;
    else core::asker(session_).tell("The report " + file.string() + " could not be deleted: " +
                                        (ec ? ec.message() : std::string("it is no longer there")),
                                    core::Severity::Warning);
  }
  updateCleanupAction();
}

void TReportPage::viewReport() {
  // Problems met while composing are told one warning at a time, before the report is shown.
  const core::ComposedReport report = core::composeSystemReport(session_, sections());
  for (const std::string& problem : report.problems) core::asker(session_).tell(problem, core::Severity::Warning);
  QStringList text;
  for (const std::string& line : report.lines) text.push_back(QString::fromStdString(line));
  // The new text replaces the memo's text, including an earlier report opened from a file.
  memo_->setPlainText(text.join(QLatin1Char('\n')));
  cleanup_->hide();
  memo_->show();
}

void TReportPage::exportReport() {
  const core::FileQuestion question{"ToolsReportExport", "Export...", core::FileChoice::Save,
                                    config::Message("StrFilterText") + " (*.txt)",
                                    core::dataFolder(session_) / core::kLogsFolder / "TarvexKV.Report.txt"};
  const auto file = core::asker(session_).askFile(question);
  if (!file) return;
  try {
    // Writes the memo's lines as shown, which may be a report opened from a file. An exception
    // from saving is told with the missing-rights message and the exception's own text.
    scan::saveReportFile(*file, memoLines(*memo_));
  } catch (const std::exception& e) {
    core::asker(session_).tell(config::Message("WarningMissingRights") + "\n" + e.what(), core::Severity::Error);
  }
}

void TReportPage::openOldReport() {
  const core::FileQuestion question{"ToolsReportOpenOld", "View previous report", core::FileChoice::Open,
                                    "Log files (*.txt *.log)", core::dataFolder(session_) / core::kLogsFolder};
  const auto file = core::asker(session_).askFile(question);
  if (!file) return;
  // Read in binary so that the text arrives unchanged. The carriage returns are removed further
  // down, so CRLF files show one line per line.
  std::ifstream in(*file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  // `in` fails when the file could not be opened.
  if (!in) {
    core::asker(session_).tell("The report " + file->string() + " could not be read.", core::Severity::Error);
    return;
  }
  // The bytes are read as UTF-8.
  QString text = QString::fromStdString(content.str());
  text.remove(QLatin1Char('\r'));
  memo_->setPlainText(text);
  cleanup_->hide();
  memo_->show();
}

}  // namespace kv::ui
