/*
 * Shows a core::CheckedQuestion as a dialog. A question icon sits beside a bold, enlarged
 * instruction and the question text, and a warning icon sits beside the rich-text warning. A flat
 * button unfolds a read-only list, and a check box stands beside Yes and No. The list starts
 * hidden, and toggleList swaps its visibility together with the button's caption. Clicking Yes or
 * No stores the choice in answer_ and accepts. answer() pairs that choice with the box's state and
 * reports No for any other way of closing.
 */
#include "ui/checked_question_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "config/program_identity.h"

namespace kv::ui {
namespace {

// Fixed pixel height of the unfolded list, which adjustSize adds to or removes from the dialog.
constexpr int kListHeight = 100;
constexpr int kIconSize = 32;

QLabel* iconLabel(QStyle::StandardPixmap icon, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The icon is taken from the parent's current style and drawn at kIconSize by kIconSize pixels.
  label->setPixmap(parent->style()->standardIcon(icon).pixmap(kIconSize, kIconSize));
  label->setAlignment(Qt::AlignTop);
  return label;
}

QLabel* textLabel(const QString& text, Qt::TextFormat format, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(format);
  label->setWordWrap(true);
  return label;
}

}  // namespace

TCheckedQuestionDialog::TCheckedQuestionDialog(const core::CheckedQuestion& question, QWidget* parent)
    : QDialog(parent),
      showList_(QString::fromStdString(question.showList)),
      hideList_(QString::fromStdString(question.hideList)),
      listButton_(new QPushButton(showList_, this)),
      list_(new QPlainTextEdit(QString::fromStdString(question.list), this)),
      box_(new QCheckBox(QString::fromStdString(question.box), this)) {
  setObjectName(QString::fromStdString("ask" + question.question.key));
  setWindowTitle(QString::fromUtf8(config::kProgramTitle) + " 2");

  auto* instruction = textLabel(QString::fromStdString(question.instruction), Qt::PlainText, this);
  QFont bigger = instruction->font();
  bigger.setBold(true);
  // The instruction is 20% larger than the default font; a 9-point font becomes 10.8 points.
  bigger.setPointSizeF(bigger.pointSizeF() * 1.2);
  instruction->setFont(bigger);
  auto* body = new QVBoxLayout;
  body->addWidget(instruction);
  body->addWidget(textLabel(QString::fromStdString(question.question.text), Qt::PlainText, this));
  auto* top = new QHBoxLayout;
  top->addWidget(iconLabel(QStyle::SP_MessageBoxQuestion, this));
  top->addLayout(body, 1);

  auto* footer = new QHBoxLayout;
  footer->addWidget(iconLabel(QStyle::SP_MessageBoxWarning, this));
  // Only the warning is rich text, so markup in it is rendered, while the instruction and question
  // show any angle brackets literally.
  footer->addWidget(textLabel(QString::fromStdString(question.warning), Qt::RichText, this), 1);

  list_->setObjectName(QStringLiteral("list"));
  list_->setReadOnly(true);
  list_->setFixedHeight(kListHeight);
  list_->hide();
  listButton_->setObjectName(QStringLiteral("listButton"));
  listButton_->setFlat(true);
  connect(listButton_, &QPushButton::clicked, this, &TCheckedQuestionDialog::toggleList);
  box_->setObjectName(QStringLiteral("showAgain"));
  // The box starts checked, so answer() reports it checked unless the user clears it.
  box_->setChecked(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
  // No is both default and focused, so pressing Enter straight away answers No.
  buttons->button(QDialogButtonBox::No)->setDefault(true);
  buttons->button(QDialogButtonBox::No)->setFocus();
  connect(buttons, &QDialogButtonBox::clicked, this, [this, buttons](QAbstractButton* button) {
    // Either button accepts the dialog; which one was pressed lives only in answer_, not in the
    // dialog's result.
    answer_ = buttons->standardButton(button) == QDialogButtonBox::Yes ? core::Answer::Yes : core::Answer::No;
    accept();
  });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(footer);
  layout->addWidget(listButton_, 0, Qt::AlignLeft);
  layout->addWidget(list_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(box_, 1);
  bottom->addWidget(buttons);
  layout->addLayout(bottom);
}

core::CheckedAnswer TCheckedQuestionDialog::answer() const {
  // A dialog closed by Escape or the title bar is rejected, so answer_ is ignored and No is
  // reported, while the box's state is still passed on.
  return {result() == QDialog::Accepted ? answer_ : core::Answer::No, box_->isChecked()};
}

void TCheckedQuestionDialog::toggleList() {
  list_->setVisible(!list_->isVisible());
  // The caption is chosen after the toggle: a list now hidden gets showList_, a list now shown
  // gets hideList_.
  listButton_->setText(list_->isVisible() ? hideList_ : showList_);
  // Resizes the dialog to fit its contents after the list appears or disappears.
  adjustSize();
}

}  // namespace kv::ui
