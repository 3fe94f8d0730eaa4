/*
 * Builds the problem-report page from a description box, one check box per report section, a
 * clipboard box with the clipboard's text, and a preview. Each box reads its BugReport setting and
 * writes every toggle straight back. kBoxes and boxes_ share indexes, so the table's order fixes
 * both the layout and the mapping to sections. Prepare, save and copy each compose afresh through
 * composeReport, which puts the description before the system report built from the checked
 * sections.
 */
#include "ui/bug_report_page.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>

#include "config/messages.h"
#include "core/asking.h"
#include "core/session.h"
#include "core/system_report_compose.h"
#include "scan/report_save.h"

namespace kv::ui {
namespace {

// The member pointer into ReportSections lets one table drive box creation, setting defaults and
// report composition.
struct BoxRow {
  const char* name;
  const char* setting;
  const char* caption;
  bool tools::ReportSections::*section;  // null for the clipboard
};

// The clipboard row must stay last, because the constructor moves boxes_.back() into the clipboard
// group. Its null section also makes its default off.
constexpr BoxRow kBoxes[] = {
    {"cbBugReportResults", "BugReport\\IncludeResults", "Include the results of the last check",
     &tools::ReportSections::results},
    {"cbBugReportSysInfo", "BugReport\\IncludeSysInfo", "Include system information",
     &tools::ReportSections::systemInformation},
    {"cbBugReportStartup", "BugReport\\IncludeStartup", "Include the startup list", &tools::ReportSections::startup},
    {"cbBugReportBHO", "BugReport\\IncludeBHO", "Include the browser helper objects", &tools::ReportSections::helpers},
    {"cbBugReportActiveX", "BugReport\\IncludeActiveX", "Include the ActiveX controls",
     &tools::ReportSections::activeX},
    {"cbBugReportProcessList", "BugReport\\IncludeProcessList", "Include the process list",
     &tools::ReportSections::processes},
    {"cbBugReportBrowserPages", "BugReport\\IncludeBrowserPages", "Include the browser pages",
     &tools::ReportSections::browserPages},
    {"cbBugReportWinsock", "BugReport\\IncludeWinsockLSPs", "Include the Winsock providers",
     &tools::ReportSections::winsock},
    {"cbBugReportUninstall", "BugReport\\IncludeUninstall", "Include the uninstall entries",
     &tools::ReportSections::uninstall},
    {"cbBugReportServices", "BugReport\\IncludeServices", "Include the services", &tools::ReportSections::services},
    {"cbBugReportClipboard", "BugReport\\IncludeClipboardText", "Include the clipboard text", nullptr},
};

// Read-only boxes hold report text, so they keep lines unwrapped and use a fixed-width font to
// preserve the report's column alignment.
QPlainTextEdit* textBox(const char* objectName, bool readOnly, QWidget* parent) {
  auto* box = new QPlainTextEdit(parent);
  box->setObjectName(QString::fromLatin1(objectName));
  box->setReadOnly(readOnly);
  if (readOnly) {
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setFont(QFont(QStringLiteral("Monospace")));
  }
  return box;
}

}  // namespace

TBugReportPage::TBugReportPage(core::Session& session, QWidget* parent)
    : Page("tabBugReport", session, parent),
      description_(textBox("memoBugReportText", false, this)),
      preview_(textBox("memoBugReport", true, this)),
      clipboard_(textBox("memoBugReportClipboard", true, this)) {
  connect(addToolAction("aBugReportPrepare", QStringLiteral("&Prepare report")), &QAction::triggered, this,
          [this] { prepare(); });
  connect(addToolAction("aBugReportSave", QStringLiteral("&Save report...")), &QAction::triggered, this,
          [this] { save(); });
  connect(addToolAction("aBugReportCopy", QStringLiteral("&Copy report to clipboard")), &QAction::triggered, this,
          [this] { copy(); });

  auto* prompt = new QLabel(QStringLiteral("What went wrong, and what did you do before?"), this);
  prompt->setObjectName(QStringLiteral("lblBugReportText"));
  body()->addWidget(prompt);
  description_->setMaximumHeight(110);
  body()->addWidget(description_);

  auto* grid = new QGridLayout;
  int at = 0;
  for (const BoxRow& row : kBoxes) {
    auto* box = new QCheckBox(QString::fromLatin1(row.caption), this);
    box->setObjectName(QString::fromLatin1(row.name));
    // When no setting is stored, each section box defaults to on and the clipboard box to off.
    box->setChecked(session_.settings.ReadSetting(row.setting, row.section != nullptr));
    connect(box, &QCheckBox::toggled, this,
            [this, setting = row.setting](bool on) { session_.settings.WriteSetting(setting, on); });
    boxes_.push_back(box);
    // Section boxes fill the grid column by column, five rows each; the box at index 6 lands in
    // row 1, column 1. The clipboard box stays out of the grid and goes into its group below.
    if (row.section) grid->addWidget(box, at % 5, at / 5);
    ++at;
  }
  body()->addLayout(grid);

  auto* clipboard = new QGroupBox(QStringLiteral("Clipboard contents"), this);
  clipboard->setObjectName(QStringLiteral("gbBugReportClipboard"));
  auto* clipboardLayout = new QVBoxLayout(clipboard);
  clipboardLayout->addWidget(boxes_.back());
  clipboard_->setMaximumHeight(70);
  clipboard_->setPlaceholderText(QStringLiteral("The clipboard holds no text."));
  clipboardLayout->addWidget(clipboard_);
  body()->addWidget(clipboard);
  body()->addWidget(preview_, 1);

  // The clipboard view is refreshed whenever the clipboard changes, so what would be sent stays
  // visible.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { showClipboard(); });
  showClipboard();
}

// A linear search by object name over all boxes; returns null when no box has that name.
QCheckBox* TBugReportPage::box(const char* objectName) const {
  for (QCheckBox* box : boxes_)
    if (box->objectName() == QLatin1String(objectName)) return box;
  return nullptr;
}

void TBugReportPage::pageShown() {
  // The settings page may have changed what is asked for meanwhile.
  for (std::size_t i = 0; i < boxes_.size(); ++i)
    boxes_[i]->setChecked(session_.settings.ReadSetting(kBoxes[i].setting, kBoxes[i].section != nullptr));
  showClipboard();
}

void TBugReportPage::showClipboard() { clipboard_->setPlainText(QGuiApplication::clipboard()->text()); }

tools::ReportSections TBugReportPage::sections() const {
  tools::ReportSections sections;
  // A problem report includes every entry, harmless or not.
  sections.skipHarmless = false;
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    // Clipboard text is read at compose time, not taken from the preview, and only while its box
    // is checked; otherwise clipboardText keeps its default.
    if (kBoxes[i].section) sections.*kBoxes[i].section = boxes_[i]->isChecked();
    else if (boxes_[i]->isChecked()) sections.clipboardText = QGuiApplication::clipboard()->text().toStdString();
  }
  return sections;
}

std::vector<std::string> TBugReportPage::composeReport() {
  const QString text = description_->toPlainText().trimmed();
  // A description of only whitespace counts as empty. The empty result tells prepare, save and
  // copy to stop.
  if (text.isEmpty()) {
    core::asker(session_).tell(config::Message("BugReportEmpty"), core::Severity::Warning);
    return {};
  }
  std::vector<std::string> lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  const core::ComposedReport report = core::composeSystemReport(session_, sections());
  // Each composing problem is told as a separate warning, but the report still goes on with
  // whatever was composed.
  for (const std::string& problem : report.problems) core::asker(session_).tell(problem, core::Severity::Warning);
  lines.insert(lines.end(), report.lines.begin(), report.lines.end());
  return lines;
}

void TBugReportPage::prepare() {
  const std::vector<std::string> lines = composeReport();
  if (lines.empty()) return;
  QStringList text;
  for (const std::string& line : lines) text.push_back(QString::fromStdString(line));
  preview_->setPlainText(text.join(QLatin1Char('\n')));
}

void TBugReportPage::save() {
  const std::vector<std::string> lines = composeReport();
  if (lines.empty()) return;
  // The suggested file lies in the logs folder under the data folder; the user may pick another.
  const core::FileQuestion question{"BugReportSave", "Save report...", core::FileChoice::Save,
                                    config::Message("StrFilterText") + " (*.txt)",
                                    core::dataFolder(session_) / core::kLogsFolder / "TarvexKV.BugReport.txt"};
  const auto file = core::asker(session_).askFile(question);
  // A cancelled file choice saves nothing.
  if (!file) return;
  try {
    scan::saveReportFile(*file, lines);
  } catch (const std::exception& e) {
    // Any exception from saving is shown as an error, the missing-rights message followed by the
    // exception's text.
    core::asker(session_).tell(config::Message("WarningMissingRights") + "\n" + e.what(), core::Severity::Error);
  }
}

void TBugReportPage::copy() {
  const std::vector<std::string> lines = composeReport();
  // Setting the clipboard fires dataChanged, so the clipboard box then shows this report itself.
  // An empty description leaves the clipboard unchanged.
  if (!lines.empty()) QGuiApplication::clipboard()->setText(QString::fromStdString(scan::reportClipboardText(lines)));
}

}  // namespace kv::ui
