// A notice with OK and a box to stop it from coming again: the legal notice
// ("Legal stuff", `TformLegals`) and the update reminder (`TformUpdateReminder`).
#pragma once

#include <QCheckBox>
#include <QDialog>

namespace kv::ui {

class TNoticeDialog : public QDialog {
  Q_OBJECT
 public:
  static TNoticeDialog* legals(QWidget* parent);
  static TNoticeDialog* updateReminder(QWidget* parent);

  // Closed with OK and the box checked.
  bool notAgain() const { return result() == QDialog::Accepted && notAgain_->isChecked(); }

 private:
  TNoticeDialog(const char* objectName, const QString& title, const QString& html, const QString& box,
                QWidget* parent);

  QCheckBox* notAgain_;
};

}  // namespace kv::ui
