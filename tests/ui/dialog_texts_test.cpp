// The notice and question dialogs show their whole text, however long it
// wraps.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ui/checked_question_dialog.h"
#include "ui/notice_dialog.h"

namespace kv::test {
namespace {

// The question repeats one sentence twelve times and carries a long warning, so both need word
// wrap at the dialog's width.
core::CheckedQuestion longQuestion() {
  core::CheckedQuestion question;
  question.question.key = "LongQuestion";
  for (int i = 0; i < 12; ++i) question.question.text += "Every sentence of this question has to be read in full. ";
  question.instruction = "Read the whole question";
  question.warning = "A warning that is long enough to wrap onto a second line in a dialog of this width.";
  question.showList = "Show";
  question.hideList = "Hide";
  question.box = "Ask again";
  return question;
}

TEST(DialogTextsTest, TheWholeTextShows) {
  struct Case {
    const char* picture;
    std::function<QDialog*()> make;
  };
  const core::CheckedQuestion question = longQuestion();
  for (const Case& c :
       {Case{"formLegals", [] { return ui::TNoticeDialog::legals(nullptr); }},
        Case{"formUpdateReminder", [] { return ui::TNoticeDialog::updateReminder(nullptr); }},
        Case{"askLongQuestion", [&question] { return new ui::TCheckedQuestionDialog(question, nullptr); }}}) {
    // Each dialog has no parent and is owned here, so it is deleted at the end of each pass.
    const std::unique_ptr<QDialog> dialog(c.make());
    dialog->show();
    // processEvents lets show() finish the layout, so label sizes are final before they are
    // measured.
    QApplication::processEvents();
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      // Only wrapping labels can lose lines to a height that is too small.
      if (!label->wordWrap()) continue;
      // heightForWidth gives the height the text needs at the label's current width. Anything
      // smaller hides lines.
      EXPECT_GE(label->height(), label->heightForWidth(label->width()))
          << c.picture << ": cut \"" << label->text().left(40).toStdString() << "\"";
    }
    const QString folder = QStringLiteral(KV_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    // grab() renders the shown dialog into a picture, saved under the case's name.
    EXPECT_TRUE(dialog->grab().save(folder + QLatin1Char('/') + QLatin1String(c.picture) + QStringLiteral(".png")));
  }
}

}  // namespace
}  // namespace kv::test
