// A question with an instruction, a warning below it, a list the user may
// unfold and a "show again" box: the window's form of core::CheckedQuestion.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/asking.h"

namespace kv::ui {

class TCheckedQuestionDialog : public QDialog {
  Q_OBJECT
 public:
  TCheckedQuestionDialog(const core::CheckedQuestion& question, QWidget* parent);

  // Valid once the dialog closed.
  core::CheckedAnswer answer() const;

 private:
  void toggleList();

  QString showList_;
  QString hideList_;
  QPushButton* listButton_;
  QPlainTextEdit* list_;
  QCheckBox* box_;
  core::Answer answer_ = core::Answer::No;
};

}  // namespace kv::ui
