/*
 * Builds a small dialog for editing one command. The window title is the entry's name, the prompt
 * comes from the message table, and the line edit starts with the current command. OK and Cancel
 * only close the dialog through accept and reject; the edited text stays in the line edit for the
 * code that opened it.
 */
#include "ui/change_command_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/messages.h"

namespace kv::ui {

TChangeCommandDialog::TChangeCommandDialog(const std::string& name, const std::string& command, QWidget* parent)
    : QDialog(parent), command_(new QLineEdit(QString::fromStdString(command), this)) {
  setObjectName(QStringLiteral("formChangeCommand"));
  setWindowTitle(QString::fromStdString(name));
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel(QString::fromStdString(config::Message("StartupNewValue")), this);
  prompt->setObjectName(QStringLiteral("lblNewValue"));
  layout->addWidget(prompt);
  command_->setObjectName(QStringLiteral("edCommand"));
  // The minimum width leaves room for long command lines from the first showing.
  command_->setMinimumWidth(420);
  layout->addWidget(command_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The standard buttons get their own object names, so they can be found by name like the other
  // controls.
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

}  // namespace kv::ui
