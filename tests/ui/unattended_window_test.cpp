// The unattended sequence of a run with a window: its countdowns, the update
// reminder, and scan, fix and close without anyone at the screen.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>

#include "core/unattended_waits.h"
#include "platform/registry.h"
#include "ui/countdown_window.h"
#include "ui/notice_dialog.h"
#include "ui/results_page.h"
#include "ui/unattended_window_run.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

// Runs the unattended sequence over the fixture's window; pressWhenOpen presses the buttons a
// person at the screen would.
class UnattendedWindowTest : public WindowTest {
 protected:
  // No reminder comes in between unless a test wants one.
  void noReminder() { session().settings.WriteSetting("Automation\\WebUpdate\\RemindUpdate", false); }

  // Presses the button of that name in the modal window once it is open;
  // a scan may run before it opens. Fails when it has not opened within a
  // minute.
  static void pressWhenOpen(const char* button) {
    // The timer is heap-allocated and polls every 20 ms because runUnattendedSequence blocks in
    // modal loops. The timer still fires inside those loops and deletes itself once it has acted.
    auto* poll = new QTimer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    QObject::connect(poll, &QTimer::timeout, [poll, button, deadline] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* found = modal ? modal->findChild<QPushButton*>(QString::fromLatin1(button)) : nullptr;
      // If nothing is found yet and the deadline has not passed, poll again on the next tick.
      if (!found && std::chrono::steady_clock::now() < deadline) return;
      // deleteLater rather than delete, because the timer is still inside its own timeout signal.
      poll->deleteLater();
      if (found) found->click();
      else ADD_FAILURE() << "no window with the button " << button << " opened within a minute";
    });
    poll->start(20);
  }
};

TEST_F(UnattendedWindowTest, CountdownCaptionsShowTheTimeLeft) {
  struct Case {
    int ticks, ticked;
    const char* base;
    const char* caption;
  };
  // By these cases a tick is half a second: 360 ticks caption as 03:00, and after one or two ticks
  // the 359 or 358 left both show as 02:59. A base that already ends in a time has that time
  // replaced, not appended to.
  const Case cases[] = {
      {360, 0, "Waiting to start...", "Waiting to start... 03:00"},
      {360, 1, "Waiting to start... 03:00", "Waiting to start... 02:59"},
      {360, 2, "Waiting to start...", "Waiting to start... 02:59"},
      {20, 20, "Waiting for your response...", "Waiting for your response... 00:00"},
      {7200, 0, "Waiting", "Waiting 60:00"},
  };
  for (const Case& c : cases) {
    core::Countdown countdown(c.ticks);
    bool over = false;
    // tick() returns true only on the tick that uses up the count, as at 20 of 20.
    for (int i = 0; i < c.ticked; ++i) over = countdown.tick();
    EXPECT_EQ(countdown.caption(c.base), c.caption) << c.ticks << "/" << c.ticked;
    EXPECT_EQ(over, c.ticked == c.ticks);
  }
  session().mode.WaitStart = true;
  session().productKeyValues.waitStartDelay = 3;
  // A start delay of 3 gives 360 ticks, three minutes. Without WaitStart the start wait is 10
  // ticks and the close wait 20, that is 5 and 10 seconds.
  EXPECT_EQ(core::startWaitTicks(session()), 360);
  session().mode.WaitStart = false;
  EXPECT_EQ(core::startWaitTicks(session()), 10);
  EXPECT_EQ(core::closeWaitTicks(session()), 20);
}

TEST_F(UnattendedWindowTest, TheUpdateReminderComesOnceADayAtMostWeeklyAndCanBeTurnedOff) {
  const fix::BackupTime now = fix::LocalNow();
  EXPECT_TRUE(core::updateReminderDue(session(), now)) << "never reminded counts as long ago";
  // Once shown at now, it is not due 6 days later but is 8 days later. Shown with the reminder
  // turned off, it stays not due even 30 days later.
  core::updateReminderShown(session(), now, false);
  EXPECT_FALSE(core::updateReminderDue(session(), now));
  EXPECT_FALSE(core::updateReminderDue(session(), now + std::chrono::days(6)));
  EXPECT_TRUE(core::updateReminderDue(session(), now + std::chrono::days(8)));
  core::updateReminderShown(session(), now, true);
  EXPECT_FALSE(core::updateReminderDue(session(), now + std::chrono::days(30)));
}

TEST_F(UnattendedWindowTest, AutoCloseAloneClosesTheWindowAtTheEndOfTheStart) {
  noReminder();
  session().mode.AutoClose = true;
  // With only AutoClose set, the start ends by hiding the window, and no scan thread is ever made.
  ui::runUnattendedSequence(window(), session());
  EXPECT_FALSE(window().isVisible());
  EXPECT_FALSE(session().scanThread) << "nothing was scanned";
}

TEST_F(UnattendedWindowTest, AbortingTheStartWaitEndsTheRunWithoutScanning) {
  noReminder();
  session().mode.WaitStart = true;
  session().mode.AutoCheck = true;
  // Armed before the call, which blocks while the start countdown runs; Abort there ends the run
  // before any scan.
  pressWhenOpen("btnAbort");
  ui::runUnattendedSequence(window(), session());
  EXPECT_FALSE(window().isVisible());
  EXPECT_FALSE(session().scanThread);
}

TEST_F(UnattendedWindowTest, ScanFixAndCloseRunWithoutAQuestion) {
  noReminder();
  session().mode.AutoCheck = true;
  session().mode.AutoFix = true;
  session().mode.AutoClose = true;
  session().mode.WaitMore = true;
  pressWhenOpen("btnCancel");  // the last chance to keep the program open
  ui::runUnattendedSequence(window(), session());
  // Cancel keeps the window visible even with AutoClose set, but the fix must already have run,
  // with 16 items fixed and none failed on the demo target.
  EXPECT_TRUE(window().isVisible()) << "Cancel keeps the program open";
  ASSERT_TRUE(session().lastFix);
  EXPECT_EQ(session().lastFix->fixed, 16);
  EXPECT_EQ(session().lastFix->failed, 0);
  // The message is only built when the expectation fails, so front() is read only on a non-empty
  // list.
  EXPECT_TRUE(asker_->asked.empty()) << asker_->asked.front();
  auto& registry = session().target->registry();
  // The key must be absent from the copied target's registry after the fix.
  EXPECT_FALSE(registry.keyExists(platform::RegRoot::LocalMachine, "SOFTWARE\\Wow6432Node\\FunBar"));
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

TEST_F(UnattendedWindowTest, ANoticeStopsComingOnlyWhenClosedWithOkAndItsBoxChecked) {
  struct Case {
    bool boxChecked, ok, notAgain;
  };
  // Three cases: box checked and accepted, box checked and rejected, box unchecked and accepted.
  // Only the first gives notAgain.
  for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    // Each case gets a fresh update reminder notice, owned here, whose box is found by its object
    // name.
    const std::unique_ptr<ui::TNoticeDialog> notice(ui::TNoticeDialog::updateReminder(&window()));
    notice->findChild<QCheckBox*>(QStringLiteral("formUpdateReminderNotAgain"))->setChecked(c.boxChecked);
    if (c.ok) notice->accept();
    else notice->reject();
    EXPECT_EQ(notice->notAgain(), c.notAgain) << c.boxChecked << c.ok;
  }
}

}  // namespace
}  // namespace kv::test
