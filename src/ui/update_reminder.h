// TformUpdateReminder: "UpdateReminder" with "Do not remind me again.".
#pragma once

#include <QCheckBox>
#include <QDialog>

namespace kv::ui {

class TformUpdateReminder : public QDialog {
  Q_OBJECT
 public:
  explicit TformUpdateReminder(QWidget* parent);
  bool dontRemindAgain() const { return dontRemind_->isChecked(); }

 private:
  QCheckBox* dontRemind_;
};

}  // namespace kv::ui
