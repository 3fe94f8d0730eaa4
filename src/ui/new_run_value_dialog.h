// The "New Run value" dialog: for whom (current user or every user), what
// kind of entry (Run, RunServices, a startup-folder shortcut), its name and
// the file it starts. A name that cannot be a value or file name keeps OK
// disabled and says why.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "core/session.h"
#include "tools/startup_changes.h"

namespace kv::ui {

class TformNewRunValue : public QDialog {
  Q_OBJECT
 public:
  // `currentUserHive`: the key below HKEY_USERS that stands for the current
  // user; empty when the target has none, which leaves only "all users".
  TformNewRunValue(core::Session& session, std::string currentUserHive, QWidget* parent);

  tools::NewRunEntry entry() const;

 private:
  void browse();
  void check();

  core::Session& session_;
  std::string currentUserHive_;
  QRadioButton* currentUser_;
  QRadioButton* allUsers_;
  QRadioButton* run_;
  QRadioButton* runServices_;
  QRadioButton* startupGroup_;
  QLineEdit* name_;
  QLineEdit* file_;
  QLabel* refusal_;
  QDialogButtonBox* buttons_;
};

}  // namespace kv::ui
