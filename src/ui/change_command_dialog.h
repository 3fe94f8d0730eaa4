// The "Change command" dialog of a startup entry: titled with the entry's
// name and filled with its command as stored.
#pragma once

#include <QDialog>
#include <QLineEdit>

#include <string>

namespace kv::ui {

class TChangeCommandDialog : public QDialog {
  Q_OBJECT
 public:
  TChangeCommandDialog(const std::string& name, const std::string& command, QWidget* parent);

  std::string command() const { return command_->text().toStdString(); }

 private:
  QLineEdit* command_;
};

}  // namespace kv::ui
