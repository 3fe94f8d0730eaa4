// The report page: the system report composed from the sections its check
// boxes ask for, shown, exported to a file, or an earlier report file shown
// instead; old report files are listed and deleted.
#pragma once

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <vector>

#include "tools/system_report.h"
#include "ui/page.h"

namespace kv::ui {

class TReportPage : public Page {
  Q_OBJECT
 public:
  TReportPage(core::Session& session, QWidget* parent);

  QPlainTextEdit& memo() const { return *memo_; }
  // The report files of the data folder's logs, to check and delete.
  QTreeWidget& cleanupList() const { return *cleanup_; }
  // The box of that object name ("cbReportServices").
  QCheckBox* box(const char* objectName) const;
  // The check boxes' states live with the window's layout.
  void loadLayout(const config::IniFile& ini, std::string_view section) override;
  void saveLayout(config::IniFile& ini, std::string_view section) const override;

  // Composes the report the boxes ask for and shows it.
  void viewReport();

 private:
  tools::ReportSections sections() const;
  void exportReport();
  void openOldReport();
  void listOldReports();
  void checkAllOld(Qt::CheckState state);
  void deleteCheckedReports();
  void updateCleanupAction();

  std::vector<QCheckBox*> boxes_;
  QPlainTextEdit* memo_;
  QTreeWidget* cleanup_;
  QAction* cleanupSelected_;
};

}  // namespace kv::ui
