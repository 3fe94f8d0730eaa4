// The product exclusion page: every product of the rule files with a check
// box, checked while the product is left out of scans.
#pragma once

#include <QTabWidget>
#include <QTreeWidget>

#include "ui/page.h"

namespace kv::ui {

class TProductExclusionsPage : public Page {
  Q_OBJECT
 public:
  TProductExclusionsPage(core::Session& session, QWidget* parent);

  // The tabs are built from the rule files as they are now (they may have
  // been reloaded since the last visit) and checked from the exclusions.
  void pageShown() override;

 private:
  void rebuildTabs();
  QTreeWidget* addTab(const QString& caption, const QString& objectName, bool withFiles);
  QTreeWidget* visibleList() const;
  void showExclusions(QTreeWidget* list);
  void setAllExcluded(bool excluded);
  void exportList();

  QTabWidget* tabs_;
};

}  // namespace kv::ui
