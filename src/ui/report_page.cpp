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

struct BoxRow {
  const char* name;
  const char* caption;
  bool checked;  // at first
  bool tools::ReportSections::*section;
};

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

std::vector<std::string> memoLines(const QPlainTextEdit& memo) {
  std::vector<std::string> lines;
  for (const QString& line : memo.toPlainText().split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  return lines;
}

}  // namespace

TReportPage::TReportPage(core::Session& session, QWidget* parent)
    : Page("tabToolsReport", session, parent), memo_(new QPlainTextEdit(this)) {
  connect(addToolAction("aToolsReportView", QStringLiteral("&View report")), &QAction::triggered, this,
          [this] { viewReport(); });
  connect(addToolAction("aToolsReportExport", QStringLiteral("&Export...")), &QAction::triggered, this,
          [this] { exportReport(); });
  connect(addToolAction("aToolsReportOpenOld", QStringLiteral("View &previous report")), &QAction::triggered, this,
          [this] { openOldReport(); });
  auto* grid = new QGridLayout;
  int at = 0;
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
}

QCheckBox* TReportPage::box(const char* objectName) const {
  for (QCheckBox* box : boxes_)
    if (box->objectName() == QLatin1String(objectName)) return box;
  return nullptr;
}

void TReportPage::loadLayout(const config::IniFile& ini, std::string_view section) {
  for (std::size_t i = 0; i < boxes_.size(); ++i)
    if (const auto stored = ini.read(section, kBoxes[i].name)) boxes_[i]->setChecked(*stored == "1");
}

void TReportPage::saveLayout(config::IniFile& ini, std::string_view section) const {
  for (std::size_t i = 0; i < boxes_.size(); ++i) ini.write(section, kBoxes[i].name, boxes_[i]->isChecked() ? "1" : "0");
}

tools::ReportSections TReportPage::sections() const {
  tools::ReportSections sections;
  for (std::size_t i = 0; i < boxes_.size(); ++i) sections.*kBoxes[i].section = boxes_[i]->isChecked();
  return sections;
}

void TReportPage::viewReport() {
  const core::ComposedReport report = core::composeSystemReport(session_, sections());
  for (const std::string& problem : report.problems) core::asker(session_).tell(problem, core::Severity::Warning);
  QStringList text;
  for (const std::string& line : report.lines) text.push_back(QString::fromStdString(line));
  memo_->setPlainText(text.join(QLatin1Char('\n')));
}

void TReportPage::exportReport() {
  const core::FileQuestion question{"ToolsReportExport", "Export...", core::FileChoice::Save,
                                    config::Message("StrFilterText") + " (*.txt)",
                                    core::dataFolder(session_) / core::kLogsFolder / "TarvexKV.Report.txt"};
  const auto file = core::asker(session_).askFile(question);
  if (!file) return;
  try {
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
  std::ifstream in(*file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in) {
    core::asker(session_).tell("The report " + file->string() + " could not be read.", core::Severity::Error);
    return;
  }
  QString text = QString::fromStdString(content.str());
  text.remove(QLatin1Char('\r'));
  memo_->setPlainText(text);
}

}  // namespace kv::ui
