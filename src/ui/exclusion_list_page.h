// An exclusion page that shows one plain list: cookies, file extensions,
// system internals.
#pragma once

#include <QLineEdit>
#include <QTreeWidget>

#include "rules/exclusion_files.h"
#include "ui/page.h"

namespace kv::ui {

class TExclusionListPage : public Page {
  Q_OBJECT
 public:
  TExclusionListPage(const char* objectName, rules::ExclusionFile list, core::Session& session, QWidget* parent);

  QMenu* contextMenu() const override { return popup_; }
  void pageShown() override;

 private:
  std::vector<std::string>& entries() { return core::exclusionList(session_, list_); }
  void addRow(const std::string& entry, bool checked);
  void addTyped();
  void removeSelected();
  // Checkable lists: the list is what the rows' check marks say.
  void takeCheckedRows();

  rules::ExclusionFile list_;
  QTreeWidget* rows_;
  QLineEdit* entry_ = nullptr;
  QMenu* popup_;
  QAction* remove_;
};

}  // namespace kv::ui
