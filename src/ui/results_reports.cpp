#include "ui/results_reports.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include "config/messages.h"
#include "config/program_identity.h"
#include "core/end_of_scan.h"
#include "core/scan_start.h"
#include "rules/ansi_case.h"
#include "scan/report_save.h"

namespace kv::ui {
namespace fs = std::filesystem;

namespace {

constexpr const char* kReportFileName = "TarvexKV.Results.txt";

// Set right before the export: file sets may have been checked since the
// scan started.
std::vector<std::string> exportReport(core::Session& s, scan::ReportFormat format) {
  scan::TMyScanResultsList& results = s.scanThread->Results();
  results.UsedRuleFiles = core::usedRuleFiles(s);
  return results.ExportResults(format, core::reportOptions(s));
}

// The dialog's filter index of the chosen file's extension.
int filterIndex(const fs::path& file) {
  const std::string extension = file.extension().string();
  if (rules::equalsAnsiNoCase(extension, ".html")) return 2;
  if (rules::equalsAnsiNoCase(extension, ".xml")) return 3;
  return 1;
}

}  // namespace

void saveResultsReport(core::Session& s, fs::path& folder) {
  if (!s.scanThread) return;
  if (folder.empty()) folder = s.folders.data / core::kLogsFolder;
  const core::FileQuestion question{"ResultsSaveToFile", "Save results to file...", core::FileChoice::Save,
                                    config::Message("StrFilterText") +
                                        " (*.txt);;HTML page (*.html);;XML file (*.xml)",
                                    folder / kReportFileName};
  const std::optional<fs::path> file = s.asker->askFile(question);
  if (!file) return;
  folder = file->parent_path();
  try {
    scan::saveReportFile(*file, exportReport(s, scan::reportFormatFromFilterIndex(filterIndex(*file))));
  } catch (const std::exception&) {
    // A report that cannot be saved leaves the results as they are.
  }
}

void copyResultsReport(core::Session& s) {
  if (!s.scanThread) return;
  const std::string text = scan::reportClipboardText(exportReport(s, scan::ReportFormat::Text));
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void printResultsReport(core::Session& s, QWidget* parent) {
  if (!s.scanThread) return;
  QPrinter printer;
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  if (!printer.isValid()) {
    s.asker->tell(config::Message("ResultsPrinterInvalid"), core::Severity::Error);
    return;
  }
  printer.setDocName(QString::fromUtf8(config::kProgramTitle) + QStringLiteral(" scan report"));
  QStringList lines;
  for (const std::string& line : exportReport(s, scan::ReportFormat::Text)) lines << QString::fromStdString(line);
  QTextDocument document;
  document.setPlainText(lines.join(QLatin1Char('\n')));
  document.print(&printer);
  if (printer.printerState() == QPrinter::Error)
    s.asker->tell(config::Message("PrinterNotInstalled"), core::Severity::Error);
}

}  // namespace kv::ui
