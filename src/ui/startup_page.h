// The startup page: everything the target starts by itself, coloured by
// what the startup program database knows, new entries since the saved
// snapshot in bold; entries are enabled, disabled, deleted, given a new
// command or added here, each change backed up first.
#pragma once

#include <memory>

#include "tools/snapshot_file.h"
#include "tools/startup_info.h"
#include "tools/startup_list.h"
#include "ui/system_list_page.h"

namespace kv::ui {

class TStartupPage : public SystemListPage {
  Q_OBJECT
 public:
  TStartupPage(core::Session& session, QWidget* parent);

  // "Snapshots\System startup.csv" in the data folder.
  std::filesystem::path snapshotFile() const;

 protected:
  void readLists() override;
  void fillRows() override;
  std::vector<std::string> reportLines() override;

 private:
  std::vector<std::size_t> selectedEntries() const;
  void setSelectedEnabled(bool enabled);
  void deleteSelected();
  void createSnapshot();
  // "New Run value": the dialog's entry is written and the list read again.
  void insertEntry();
  // "Change command" of the entry under the cursor.
  void changeCommand();
  // The key below HKEY_USERS of the user who plays the current one; empty
  // when the target has none.
  std::string currentUserHive() const;

  std::unique_ptr<tools::TStartupList> list_;
  std::unique_ptr<tools::TStartupInfoList> info_;
  tools::SnapshotComparison snapshot_;
};

}  // namespace kv::ui
