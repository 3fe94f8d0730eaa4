// The update page, and the configuration password in front of the settings.
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QTimer>

#include "config/config_password.h"
#include "config/messages.h"
#include "core/rule_updates.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

// The plain window fixture, with no extra switches.
class UpdatePageTest : public WindowTest {};

TEST_F(UpdatePageTest, ShowsTheRulesDateAndStartsTheUpdater) {
  trigger("aUpdateSearch");
  ui::Page* page = window().currentPage();
  ASSERT_EQ(page->objectName(), QStringLiteral("tabUpdate"));
  const auto* date = page->findChild<QLabel*>(QStringLiteral("lblDetectionDate"));
  ASSERT_NE(date, nullptr);
  // On the fresh demo copy the label carries the not-there message, the same text
  // detectionDateText builds.
  EXPECT_EQ(date->text().toStdString(), core::detectionDateText(session()));
  EXPECT_EQ(date->text().toStdString(), config::Message("LastDetectionUpdateNotThere"));
  trigger("aUpdateStart");
  // Starting the updater must put some text in the status label; its wording is not checked.
  EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("lblUpdateStatus"))->text().isEmpty());
}

// Answers the password question, once it is shown, with `text` (or
// cancels it).
void answerPassword(std::optional<QString> text) {
  // Polls every 50 ms by scheduling itself again until an input dialog is the active modal widget.
  // text is captured by value, since the caller's copy is gone by then.
  QTimer::singleShot(50, [text] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (!dialog) return answerPassword(text);
    if (text) {
      dialog->setTextValue(*text);
      dialog->accept();
    } else {
      dialog->reject();
    }
  });
}

TEST_F(UpdatePageTest, SettingsOpenOnlyWithTheAdministratorsPassword) {
  // Only the hash of the password is stored; the typed text is compared against it, case included.
  session().administrator.password = config::ConfigPassword(config::hashConfigPassword("Right pw"));
  struct Case {
    std::optional<QString> entered;
    bool opens;
    bool told;
  };
  const Case cases[] = {
      {QStringLiteral("right pw"), false, true},  // case counts
      {std::nullopt, false, false},              // cancelled: nothing to say
      {QStringLiteral("Right pw"), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered.value_or("<cancelled>").toStdString());
    // aPageTarvexs leaves the settings page, so a case that opened settings does not carry over
    // into the next check.
    trigger("aPageTarvexs");
    asker_->told.clear();
    // Armed before the trigger, because aSettingsMain blocks in the password dialog until it is
    // answered.
    answerPassword(c.entered);
    trigger("aSettingsMain");
    EXPECT_EQ(window().currentPage()->objectName() == QStringLiteral("tabSettings"), c.opens);
    // A wrong password tells the locked message once; cancelling or the right password tells
    // nothing.
    EXPECT_EQ(asker_->told, c.told ? std::vector<std::string>{config::Message("PasswordDialogLocked")}
                                   : std::vector<std::string>{});
  }
  // Asked again at the next entry: an open section is not remembered.
  trigger("aPageTarvexs");
  answerPassword(std::nullopt);
  trigger("aSettingsMain");
  EXPECT_NE(window().currentPage()->objectName(), QStringLiteral("tabSettings"));
}

}  // namespace
}  // namespace kv::test
