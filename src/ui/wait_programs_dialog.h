// Edits the programs an unattended start waits for while they run.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <string>
#include <vector>

namespace kv::ui {

class TWaitProgramsDialog : public QDialog {
  Q_OBJECT
 public:
  TWaitProgramsDialog(const std::vector<std::string>& programs, QWidget* parent);

  // The list as edited, in its order.
  std::vector<std::string> programs() const;

 private:
  void add();

  QListWidget* list_;
  QLineEdit* entry_;
};

}  // namespace kv::ui
