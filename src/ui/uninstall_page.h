// The uninstall page: the programs the target's Uninstall keys record, of
// the machine in both views and of every user, new ones since the saved
// snapshot in bold; the selected entry shows its whole report, and an
// entry can be deleted, its key backed up first.
#pragma once

#include <memory>

#include "tools/snapshot_file.h"
#include "tools/uninstall_list.h"
#include "ui/system_list_page.h"

namespace kv::ui {

class TUninstallPage : public SystemListPage {
  Q_OBJECT
 public:
  TUninstallPage(core::Session& session, QWidget* parent);

  // "Snapshots\Uninstall info.csv" in the data folder.
  std::filesystem::path snapshotFile() const;

 protected:
  void readLists() override;
  void fillRows() override;
  std::vector<std::string> reportLines() override;

 private:
  // The entry's report lines, each trimmed, one text line each.
  QString details(std::size_t index);
  void deleteSelected();
  void createSnapshot();

  std::unique_ptr<tools::TUninstallList> list_;
  tools::SnapshotComparison snapshot_;
};

}  // namespace kv::ui
