// The download-folder page: the folders the download check looks into.
#pragma once

#include <QCheckBox>
#include <QListWidget>
#include <filesystem>

#include "ui/page.h"

namespace kv::ui {

class TDownloadFoldersPage : public Page {
  Q_OBJECT
 public:
  TDownloadFoldersPage(core::Session& session, QWidget* parent);
  void pageShown() override;
  // Adds a host folder as its Windows path on the target; refuses, saying
  // why, a folder outside the target. False when nothing was added.
  bool addHostFolder(const std::filesystem::path& folder);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void add();
  void remove();
  void subfoldersChanged(bool checked);
  void updateActions();

  QListWidget* list_;
  QCheckBox* subfolders_;
  QAction* remove_;
};

}  // namespace kv::ui
