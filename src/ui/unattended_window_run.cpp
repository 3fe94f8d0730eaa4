#include "ui/unattended_window_run.h"

#include <QEventLoop>
#include <iostream>
#include <memory>

#include "core/rule_updates.h"
#include "core/session_operations.h"
#include "core/unattended_waits.h"
#include "ui/actions.h"
#include "ui/countdown_window.h"
#include "ui/notice_dialog.h"
#include "ui/results_page.h"

namespace kv::ui {

namespace {

bool runs(QDialog* dialog) {
  const std::unique_ptr<QDialog> owned(dialog);
  return owned->exec() == QDialog::Accepted;
}

void remindOfUpdates(TformMain& window, core::Session& s) {
  const fix::BackupTime now = fix::LocalNow();
  if (!core::updateReminderDue(s, now)) return;
  const std::unique_ptr<TNoticeDialog> reminder(TNoticeDialog::updateReminder(&window));
  reminder->exec();
  core::updateReminderShown(s, now, reminder->notAgain());
}

// Keeps the window working while the scan, its end and the fix that may
// follow it run.
void waitForResults(TResultsPage& results) {
  if (!results.busy()) return;
  QEventLoop loop;
  QObject::connect(&results, &TResultsPage::busyChanged, &loop, [&loop](bool busy) {
    if (!busy) loop.quit();
  });
  loop.exec();
}

}  // namespace

void runUnattendedSequence(TformMain& window, core::Session& s) {
  const core::TRunMode& mode = core::runMode(s);
  // A stopped scan keeps the program open.
  QObject::connect(findAction(window, "aStopCheck"), &QAction::triggered, &window, [&s] { core::keepProgramOpen(s); });
  if ((mode.WaitStart || mode.WaitPrograms) &&
      !runs(TCountdownWindow::delayBeforeStart(core::startWaitTicks(s), &window))) {
    window.close();
    return;
  }
  // Waited for, and the rules reloaded, before the scan below.
  if (mode.AutoUpdate) core::runUnattendedUpdate(s, std::cout, std::cerr);
  else remindOfUpdates(window, s);
  if (mode.AutoCheck) {
    findAction(window, "aCheckAll")->trigger();
    waitForResults(window.resultsPage());
  }
  if (!mode.AutoClose) return;
  waitForResults(window.resultsPage());
  if (mode.WaitMore && !runs(TCountdownWindow::waitForResponse(core::closeWaitTicks(s), &window))) return;
  window.close();
}

}  // namespace kv::ui
