// The "Wrong path" dialog of the internals check: what is wrong with one
// entry, a new path to give it (typed, picked from a file dialog or found by
// searching a folder), and the choice to apply it, delete the entry or leave
// it alone.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <string>

#include "tools/internals_repair.h"
#include "tools/target_files.h"

namespace kv::ui {

class TformPathDialog : public QDialog {
  Q_OBJECT
 public:
  TformPathDialog(const tools::TSysInternalsSet& entry, const tools::TargetFiles& files, QWidget* parent);

  // What the user chose; Ignore when the dialog was closed.
  tools::InternalsDecision decision() const { return decision_; }

 private:
  std::string typedPath() const { return editPath_->currentText().toStdString(); }
  // OK wants an existing file (help files: a folder), search an existing folder.
  void updateButtons();
  void browse();
  void search();
  void pickMatch(const QListWidgetItem* item);
  void finish(tools::InternalsChoice choice);

  const tools::TSysInternalsSet& entry_;
  const tools::TargetFiles& files_;
  std::string searchName_;
  QComboBox* editPath_;
  QListWidget* results_;
  QLabel* labelSearchResults_;
  QPushButton* buttonOK_;
  QPushButton* buttonSearch_;
  tools::InternalsDecision decision_;
};

}  // namespace kv::ui
