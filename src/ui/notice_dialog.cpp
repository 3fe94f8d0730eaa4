/*
 * Builds a notice from a word-wrapped text, a check box and a single OK button, with a layout that
 * lets the dialog grow to fit the text. The two factories fill it with the legal text or with the
 * update reminder message. Each returns a new dialog owned by the parent when one is given.
 * Callers read the box back through notAgain.
 */
#include "ui/notice_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "config/messages.h"
#include "config/program_identity.h"

namespace kv::ui {

TNoticeDialog::TNoticeDialog(const char* objectName, const QString& title, const QString& html, const QString& box,
                             QWidget* parent)
    : QDialog(parent), notAgain_(new QCheckBox(box, this)) {
  setObjectName(QString::fromLatin1(objectName));
  setWindowTitle(title);
  auto* text = new QLabel(html, this);
  text->setObjectName(objectName + QStringLiteral("Text"));
  text->setWordWrap(true);
  notAgain_->setObjectName(objectName + QStringLiteral("NotAgain"));
  // Only OK is offered. Closing the window any other way leaves the result rejected, so notAgain
  // reports false.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->setObjectName(objectName + QStringLiteral("Buttons"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // A wrapped text gets the height its lines need at this width; a dialog
  // sized by hand would cut it.
  text->setMinimumWidth(440);
  auto* layout = new QVBoxLayout(this);
  // SetMinimumSize keeps the dialog at least as large as the layout's minimum, and the fixed text
  // width makes that tall enough for every wrapped line.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->addWidget(text);
  layout->addWidget(notAgain_);
  layout->addWidget(buttons);
}

TNoticeDialog* TNoticeDialog::legals(QWidget* parent) {
  return new TNoticeDialog(
      "formLegals", QStringLiteral("Legal stuff"),
      QStringLiteral("<p>This program removes what its rules name as spyware, adware, hijackers, dialers and usage "
                     "tracks. Some programs that come with such parts stop working once they are removed; the "
                     "license of such a program may forbid removing them.</p><p>Every removal is backed up first "
                     "and can be restored from the recovery page. The program comes without any warranty.</p>"),
      QStringLiteral("Don't show this message again."), parent);
}

TNoticeDialog* TNoticeDialog::updateReminder(QWidget* parent) {
  // The message is escaped because the label would otherwise be free to read it as rich text; the
  // legal text above is HTML on purpose.
  return new TNoticeDialog("formUpdateReminder", QString::fromUtf8(config::kProgramTitle),
                           QString::fromStdString(config::Message("UpdateReminder")).toHtmlEscaped(),
                           QStringLiteral("Do not remind me again."), parent);
}

}  // namespace kv::ui
