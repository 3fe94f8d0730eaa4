// The settings page: the settings tree with its check boxes and radio items.
#pragma once

#include <QTreeWidget>
#include <map>

#include "ui/page.h"
#include "ui/settings_change_host.h"

namespace kv::ui {

class TSettingsPage : public Page {
  Q_OBJECT
 public:
  TSettingsPage(core::Session& session, QWidget* parent);
  void pageShown() override;
  // The row of a setting path; null when there is none.
  QTreeWidgetItem* row(const std::string& path) const;

 private:
  void build();
  void addNodes(const std::vector<std::unique_ptr<config::SettingNode>>& nodes, QTreeWidgetItem* parent);
  void showTree();
  void itemChanged(QTreeWidgetItem* item, int column);
  void restoreDefaults();

  QTreeWidget* tree_;
  SettingsChangeHost host_;
  std::map<std::string, QTreeWidgetItem*> rows_;  // by setting path
  bool showing_ = false;                          // states being put into the view
};

}  // namespace kv::ui
