// The file-set page: which rule files the next scan reads, with quick selections.
#pragma once

#include <QLabel>
#include <QTreeWidget>
#include <vector>

#include "core/file_set_presets.h"
#include "ui/page.h"

namespace kv::ui {

class TFilesetsPage : public Page {
  Q_OBJECT
 public:
  TFilesetsPage(core::Session& session, QWidget* parent);
  void pageShown() override;

 private:
  void rebuild();
  void fitCaptions();
  void showMarks();
  void showHint();
  void itemChanged(QTreeWidgetItem* item, int column);
  void applyPreset(core::FileSetPreset preset);
  void selectUserDefined();
  void storeUserDefined();
  void apply(const std::vector<bool>& marks);
  bool confirmForeign(const std::string& question) const;
  std::filesystem::path configurationFile() const;

  QTreeWidget* list_;
  QLabel* hint_;
  std::vector<QTreeWidgetItem*> rows_;  // in file-set order
  bool showing_ = false;                // marks being put into the view
};

}  // namespace kv::ui
