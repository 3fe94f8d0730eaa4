// The countdowns of an unattended run with a window: waiting before the
// start ("Waiting to start..."), and the last chance to keep the program
// open before it closes ("Waiting for your response..."); and the weekly
// reminder to update the rule files. Plain logic, so that the windows only
// show it.
#pragma once

#include <string>

#include "core/session.h"
#include "fix/backup_date.h"

namespace kv::core {

// Half-second ticks.
inline constexpr int kTicksPerSecond = 2;
inline constexpr int kShortStartWaitTicks = 10;
inline constexpr const char* kLastUpdateReminder = "LastUpdateReminder";
inline constexpr int kUpdateReminderDays = 7;

class Countdown {
 public:
  explicit Countdown(int ticks) : maximum_(ticks) {}
  // One tick; true once the countdown has run out.
  bool tick();
  int position() const { return position_; }
  int maximum() const { return maximum_; }
  // "Waiting to start... 02:59": the caption cut after its first "..."
  // with the time left.
  std::string caption(const std::string& base) const;

 private:
  int position_ = 0;
  int maximum_;
};

// Ticks before the start: "WaitStartDelay" minutes with /waitstart, else
// five seconds. The target is not running, so no program of
// "Excludes\WaitFor.tve" can be running and /waitprograms adds no wait.
int startWaitTicks(const Session& s);
// Ticks before an automatic close with /waitmore: "WaitMoreDelay" seconds.
int closeWaitTicks(const Session& s);

// The reminder is due when today is later than the day of the last one,
// "Automation\WebUpdate\RemindUpdate" is on and the run has a window.
bool updateReminderDue(const Session& s, fix::BackupTime now);
// After it was shown: the next one in a week; "Do not remind me again."
// turns the setting off. Write errors are passed over.
void updateReminderShown(Session& s, fix::BackupTime now, bool dontRemindAgain);

}  // namespace kv::core
