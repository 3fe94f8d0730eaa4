// The system internals page: the internals check's findings, one checkable
// row per entry; the checked ones repaired through the "Wrong path" dialog,
// the selected ones excluded from later checks. An entry whose repair did
// not go through stays, marked with the reason.
#pragma once

#include <QMenu>
#include <QProgressBar>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "tools/internals_check.h"
#include "ui/page.h"

namespace kv::ui {

class TSystemInternalsPage : public Page {
  Q_OBJECT
 public:
  TSystemInternalsPage(core::Session& session, QWidget* parent);

  QMenu* contextMenu() const override { return popup_; }
  QTreeWidget& list() const { return *list_; }

  // The check over the target; the list shows what it finds.
  void check();
  // Repairs the checked entries, one dialog each.
  void fix();
  void exclude();
  // The export's text: the program's files, then five lines per entry.
  std::vector<std::string> exportLines() const;

 private:
  tools::TSysInternals& internals();
  void addRow(const tools::TSysInternalsSet& entry);
  void setChecks(bool checked);
  void updateActions();
  void exportToFile();

  QTreeWidget* list_;
  QProgressBar* progress_;
  QMenu* popup_;
  QAction* check_;
  QAction* fix_;
  QAction* exclude_;
  std::unique_ptr<tools::TargetFiles> files_;
  std::unique_ptr<tools::TSysInternals> internals_;
  std::vector<tools::TSysInternalsSet> entries_;  // by row's index role
};

}  // namespace kv::ui
