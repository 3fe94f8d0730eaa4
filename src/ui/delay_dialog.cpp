/*
 * Builds one row from a label, a spin box bounded by the DelayDialog's minimum and maximum, and a
 * unit label, with OK and Cancel below. The texts are message keys looked up through messageText.
 * chosen() gives the spin box's value only when the dialog was accepted.
 */
#include "ui/delay_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/message_text.h"

namespace kv::ui {

TDelayDialog::TDelayDialog(const config::DelayDialog& dialog, int current, QWidget* parent)
    : QDialog(parent), value_(new QSpinBox(this)) {
  setObjectName(QStringLiteral("formDelay"));
  setWindowTitle(messageText(dialog.title));
  auto* before = new QLabel(messageText(dialog.label) + QLatin1Char(':'), this);
  before->setObjectName(QStringLiteral("lDelayBefore"));
  value_->setObjectName(QStringLiteral("seDelay"));
  // The range is set before the value, so QSpinBox clamps a current value outside it; with range
  // 1..60, a current of 90 shows 60.
  value_->setRange(dialog.minimum, dialog.maximum);
  value_->setValue(current);
  // The buddy makes a mnemonic in the label's text move focus to the spin box.
  before->setBuddy(value_);
  auto* after = new QLabel(messageText(dialog.unit) + QLatin1Char('.'), this);
  after->setObjectName(QStringLiteral("lDelayAfter"));
  auto* row = new QHBoxLayout;
  row->addWidget(before);
  row->addWidget(value_);
  row->addWidget(after, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("bbDelay"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
}

std::optional<int> TDelayDialog::chosen() const {
  // A cancelled dialog, or one never run, has a result other than Accepted and yields nullopt.
  if (result() != QDialog::Accepted) return std::nullopt;
  return value_->value();
}

}  // namespace kv::ui
