// What the pages of the inspection lists share (startup entries, browser
// helpers, ActiveX controls, Winsock providers): a list refreshed from the
// target each time the page is shown, and the list's text exported to a file
// or copied, headed by the program's files.
#pragma once

#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "tools/snapshot_file.h"
#include "tools/target_files.h"
#include "ui/page.h"

namespace kv::ui {

class SystemListPage : public Page {
  Q_OBJECT
 public:
  // `exportName`: the file the export proposes in the data folder's logs.
  SystemListPage(const char* objectName, const char* listName, const QStringList& headers, std::string exportName,
                 core::Session& session, QWidget* parent);

  QTreeWidget& list() const { return *list_; }
  void pageShown() override { refresh(); }
  // Reads the list from the target again and shows it.
  void refresh();
  // The export's text: the program's files, then every entry's report lines.
  std::vector<std::string> exportLines();

 protected:
  tools::TargetFiles& files();
  // Rebuilds the page's lists from the target.
  virtual void readLists() = 0;
  // One row per entry, in list order.
  virtual void fillRows() = 0;
  virtual std::vector<std::string> reportLines() = 0;
  // Tells the user, with the reason, that a file could not be written.
  void tellNotSaved(const std::exception& e);
  // What `list` is compared with: its saved snapshot at `file`, taken now
  // when there is none. A file that cannot be read or written is told, and
  // nothing counts as new then.
  tools::SnapshotComparison compareWithSnapshot(const tools::TSystemLogCollection& list,
                                                const std::filesystem::path& file);
  // "Create snapshot": saves the snapshot of `list` and shows the list anew.
  void saveSnapshot(const tools::TSystemLogCollection& list, const std::filesystem::path& file);

 private:
  void exportToFile();

  QTreeWidget* list_;
  std::string exportName_;
  std::unique_ptr<tools::TargetFiles> files_;
  bool read_ = false;  // the lists exist once read
};

}  // namespace kv::ui
