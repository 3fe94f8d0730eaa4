/*
 * Builds the dialog that shows the update reminder message, a "do not remind" checkbox and an OK
 * button. The caller runs it and then reads dontRemindAgain() for the checkbox state.
 */
#include "ui/update_reminder.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "config/messages.h"
#include "config/program_identity.h"

namespace kv::ui {

// The checkbox is made in the initialiser list, so dontRemindAgain() always has one to read. The
// dialog owns it as its Qt child.
TformUpdateReminder::TformUpdateReminder(QWidget* parent) : QDialog(parent), dontRemind_(new QCheckBox(this)) {
  setObjectName(QStringLiteral("formUpdateReminder"));
  setWindowTitle(QString::fromUtf8(config::kProgramTitle));
  auto* text = new QLabel(QString::fromStdString(config::Message("UpdateReminder")), this);
  text->setObjectName(QStringLiteral("lUpdateReminder"));
  text->setWordWrap(true);
  dontRemind_->setObjectName(QStringLiteral("cbDontRemind"));
  dontRemind_->setText(QStringLiteral("Do not remind me again."));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->setObjectName(QStringLiteral("bbUpdateReminder"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(dontRemind_);
  layout->addWidget(buttons);
}

}  // namespace kv::ui
