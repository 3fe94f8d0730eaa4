/*
 * Implements core::Asker with Qt dialogs parented to the given widget. ask and tell run message
 * boxes titled with the program title, their buttons relabelled through dialogText. askFile picks
 * a save, open or folder dialog from the question's choice, and askChecked runs a
 * TCheckedQuestionDialog. Each call blocks until the user closes its dialog. A question's message
 * box is named "ask" plus its key, so it can be found by object name.
 */
#include "ui/dialog_asker.h"

#include <QFileDialog>
#include <QAbstractButton>
#include <QMessageBox>
#include <utility>

#include "config/dialog_texts.h"
#include "config/program_identity.h"
#include "ui/checked_question_dialog.h"

namespace kv::ui {

namespace {

// Maps a core button set to Qt's flags; the return after the switch covers a value outside the
// enumerators.
QMessageBox::StandardButtons buttonsOf(core::Buttons buttons) {
  switch (buttons) {
    case core::Buttons::Ok: return QMessageBox::Ok;
    case core::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case core::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case core::Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// Any button value other than Yes, No or Ok, Cancel included, becomes Answer::Cancel.
core::Answer answerOf(int button) {
  switch (button) {
    case QMessageBox::Yes: return core::Answer::Yes;
    case QMessageBox::No: return core::Answer::No;
    case QMessageBox::Ok: return core::Answer::Ok;
    default: return core::Answer::Cancel;
  }
}

// The buttons' captions in the current language.
void translateButtons(QMessageBox& box) {
  // Each standard button paired with the dialogText key of its caption.
  const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
      {QMessageBox::Yes, "ButtonYes"}, {QMessageBox::No, "ButtonNo"}, {QMessageBox::Ok, "ButtonOK"},
      {QMessageBox::Cancel, "ButtonCancel"}};
  // box.button() returns null for buttons the box does not have, so only shown buttons are
  // relabelled.
  for (const auto& [button, key] : captions)
    if (QAbstractButton* shown = box.button(button)) shown->setText(QString::fromStdString(config::dialogText(key)));
}

}  // namespace

core::Answer DialogAsker::ask(const core::Question& question) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(config::kProgramTitle),
                  QString::fromStdString(question.text), buttonsOf(question.buttons), parent_);
  // A key of "IncludeFileForeign" names the box "askIncludeFileForeign".
  box.setObjectName(QString::fromStdString("ask" + question.key));
  translateButtons(box);
  return answerOf(box.exec());
}

void DialogAsker::tell(const std::string& text, core::Severity severity) {
  // Any severity other than Error or Warning gets the information icon.
  const QMessageBox::Icon icon = severity == core::Severity::Error     ? QMessageBox::Critical
                                 : severity == core::Severity::Warning ? QMessageBox::Warning
                                                                       : QMessageBox::Information;
  QMessageBox box(icon, QString::fromUtf8(config::kProgramTitle), QString::fromStdString(text), QMessageBox::Ok,
                  parent_);
  box.setObjectName(QStringLiteral("tellMessage"));
  translateButtons(box);
  box.exec();
}

std::optional<std::filesystem::path> DialogAsker::askFile(const core::FileQuestion& question) {
  const QString caption = QString::fromStdString(question.caption);
  const QString start = QString::fromStdString(question.start.string());
  const QString filter = QString::fromStdString(question.filter);
  QString chosen;
  switch (question.choice) {
    case core::FileChoice::Save: chosen = QFileDialog::getSaveFileName(parent_, caption, start, filter); break;
    case core::FileChoice::Open: chosen = QFileDialog::getOpenFileName(parent_, caption, start, filter); break;
    // Folder selection takes no filter, so question.filter is unused here.
    case core::FileChoice::Folder: chosen = QFileDialog::getExistingDirectory(parent_, caption, start); break;
  }
  // A cancelled file dialog returns an empty string, which becomes nullopt.
  if (chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.toStdString());
}

std::optional<core::CheckedAnswer> DialogAsker::askChecked(const core::CheckedQuestion& question) {
  TCheckedQuestionDialog dialog(question, parent_);
  dialog.exec();
  // A value is always returned; answer() already maps a dialog closed without Yes or No to No.
  return dialog.answer();
}

}  // namespace kv::ui
