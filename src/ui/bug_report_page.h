// The problem-report page: the user's description of what went wrong,
// followed by the system report with the sections the "BugReport" settings
// ask for. The clipboard's text joins the report only when its box is
// checked (off unless the user turned it on), and the page shows that text
// beside the box so nobody sends it unawares.
#pragma once

#include <QCheckBox>
#include <QPlainTextEdit>

#include <string>
#include <vector>

#include "tools/system_report.h"
#include "ui/page.h"

namespace kv::ui {

class TBugReportPage : public Page {
  Q_OBJECT
 public:
  TBugReportPage(core::Session& session, QWidget* parent);

  QPlainTextEdit& description() const { return *description_; }
  QPlainTextEdit& preview() const { return *preview_; }
  QPlainTextEdit& clipboardPreview() const { return *clipboard_; }
  // The box of that object name ("cbBugReportClipboard").
  QCheckBox* box(const char* objectName) const;
  void pageShown() override;

  // The description's lines, then the composed report; empty (after
  // telling "BugReportEmpty") while there is no description.
  std::vector<std::string> composeReport();

 private:
  tools::ReportSections sections() const;
  void prepare();
  void save();
  void copy();
  void showClipboard();

  std::vector<QCheckBox*> boxes_;
  QPlainTextEdit* description_;
  QPlainTextEdit* preview_;
  QPlainTextEdit* clipboard_;
};

}  // namespace kv::ui
