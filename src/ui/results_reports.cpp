/*
 * Turns the session's scan report and its full system report into saved files, clipboard text and
 * printed pages. The three results actions return at once unless a scan was started, while the two
 * full-report actions always run. Both save functions work the same way: an empty start folder
 * becomes the data folder's logs folder, the user is asked for a file, that file's folder is
 * stored back into the caller's `folder`, and then the file is written. The next question
 * therefore opens where the last save went. A failed results save is dropped without a word, but a
 * failed full save is told to the user.
 */
#include "ui/results_reports.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include "config/messages.h"
#include "config/program_identity.h"
#include "core/session_operations.h"
#include "core/system_report_compose.h"
#include "rules/ansi_case.h"
#include "scan/report_save.h"

namespace kv::ui {
namespace fs = std::filesystem;

namespace {

// The file name that both save questions propose inside the start folder.
constexpr const char* kReportFileName = "TarvexKV.Results.txt";

// The dialog's filter index of the chosen file's extension.
int filterIndex(const fs::path& file) {
  // The comparison ignores letter case, so "a.HTML" gives 2 just as "a.html" does. Any other
  // extension, or none, gives 1, which is the text entry listed first in the filter.
  const std::string extension = file.extension().string();
  if (rules::equalsAnsiNoCase(extension, ".html")) return 2;
  if (rules::equalsAnsiNoCase(extension, ".xml")) return 3;
  return 1;
}

}  // namespace

void saveResultsReport(core::Session& s, fs::path& folder) {
  if (!core::scanStarted(s)) return;
  // Only an empty folder is replaced, so a folder kept from an earlier save is reused.
  if (folder.empty()) folder = core::dataFolder(s) / core::kLogsFolder;
  const core::FileQuestion question{"ResultsSaveToFile", "Save results to file...", core::FileChoice::Save,
                                    config::Message("StrFilterText") +
                                        " (*.txt);;HTML page (*.html);;XML file (*.xml)",
                                    folder / kReportFileName};
  const std::optional<fs::path> file = core::asker(s).askFile(question);
  if (!file) return;
  // The folder is stored before the write, so the next question starts here even when the save
  // throws.
  folder = file->parent_path();
  try {
    // The file's extension decides the format, not the filter the user picked. For example,
    // "a.xml" chosen under the text filter gives index 3 and an XML report.
    scan::saveReportFile(*file, core::scanReport(s, scan::reportFormatFromFilterIndex(filterIndex(*file))));
  } catch (const std::exception&) {
    // A report that cannot be saved leaves the results as they are.
  }
}

void copyResultsReport(core::Session& s) {
  if (!core::scanStarted(s)) return;
  // This is the text format, the same lines that printing uses.
  const std::string text = scan::reportClipboardText(core::scanReport(s, scan::ReportFormat::Text));
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void saveFullReport(core::Session& s, fs::path& folder) {
  // Unlike the results save, this needs no started scan, because the system report does not depend
  // on one.
  if (folder.empty()) folder = core::dataFolder(s) / core::kLogsFolder;
  const core::FileQuestion question{"ResultsSaveToFileFull", "Save full report to file...", core::FileChoice::Save,
                                    config::Message("StrFilterText") + " (*.txt)", folder / kReportFileName};
  const std::optional<fs::path> file = core::asker(s).askFile(question);
  if (!file) return;
  folder = file->parent_path();
  try {
    // The full report is always written as text lines, whatever extension the file has.
    scan::saveReportFile(*file, core::composeSystemReport(s, tools::ReportSections::Full()).lines);
  } catch (const std::exception& e) {
    // The message is the missing-rights text followed by the exception's own reason on a new line.
    core::asker(s).tell(config::Message("WarningMissingRights") + "\n" + e.what(), core::Severity::Error);
  }
}

void copyFullReport(core::Session& s) {
  const auto report = core::composeSystemReport(s, tools::ReportSections::Full());
  QGuiApplication::clipboard()->setText(QString::fromStdString(scan::reportClipboardText(report.lines)));
}

void printResultsReport(core::Session& s, QWidget* parent) {
  if (!core::scanStarted(s)) return;
  QPrinter printer;
  QPrintDialog dialog(&printer, parent);
  // A cancelled dialog prints nothing. An accepted one can still name a printer that cannot be
  // used, which is checked next.
  if (dialog.exec() != QDialog::Accepted) return;
  if (!printer.isValid()) {
    core::asker(s).tell(config::Message("ResultsPrinterInvalid"), core::Severity::Error);
    return;
  }
  printer.setDocName(QString::fromUtf8(config::kProgramTitle) + QStringLiteral(" scan report"));
  QStringList lines;
  // The lines are joined with a plain LF here, because the document takes plain text rather than
  // clipboard text.
  for (const std::string& line : core::scanReport(s, scan::ReportFormat::Text)) lines << QString::fromStdString(line);
  QTextDocument document;
  document.setPlainText(lines.join(QLatin1Char('\n')));
  document.print(&printer);
  // The state is checked after printing, so errors during the job are told as well.
  if (printer.printerState() == QPrinter::Error)
    core::asker(s).tell(config::Message("PrinterNotInstalled"), core::Severity::Error);
}

}  // namespace kv::ui
