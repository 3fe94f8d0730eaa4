// The hosts-file page: every host name the target's hosts file maps, with
// its address; the program's blocking list added and removed, selected
// entries removed, and earlier copies of the file put back from a menu.
// Every change reads the file afresh and the page shows it as it is after.
#pragma once

#include <QMenu>
#include <QProgressBar>

#include <functional>
#include <string>
#include <vector>

#include "platform/hosts_list.h"
#include "tools/hosts_tool.h"
#include "ui/system_list_page.h"

namespace kv::ui {

class THostsPage : public SystemListPage {
  Q_OBJECT
 public:
  THostsPage(core::Session& session, QWidget* parent);

  // The menu of copies, one item per copy; its hint is the copy's path.
  QMenu& backupMenu() const { return *backups_; }

 protected:
  void readLists() override;
  void fillRows() override;
  std::vector<std::string> reportLines() override;

 private:
  tools::HostsTool tool() const;
  // Runs a change, tells its failure, and shows the file again.
  void change(const std::function<void(const tools::HostsTool&)>& action);
  void rebuildBackupMenu(const tools::HostsTool& tool);

  std::vector<platform::HostEntry> entries_;
  QMenu* backups_;
  QProgressBar* progress_;
  QAction* add_;
  QAction* remove_;
  QAction* restore_;
};

}  // namespace kv::ui
