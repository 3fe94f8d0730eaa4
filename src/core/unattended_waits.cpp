/*
 * Holds the countdown arithmetic, in half-second ticks, for the start and close waits of a window
 * run, and the bookkeeping of the update reminder. The wait lengths come from the product key's
 * values. The reminder's next date is kept as text in the user configuration and read back with
 * ParseBackupDate.
 */
#include "core/unattended_waits.h"

#include <cstdio>
#include <exception>

namespace kv::core {

namespace {

constexpr const char* kRemindSetting = "Automation\\WebUpdate\\RemindUpdate";
constexpr int kSecondsPerMinute = 60;

// Writes "YYYY-MM-DD hh:mm:ss", the layout whose fixed positions ParseBackupDate reads.
std::string dateText(fix::BackupTime time) {
  const auto days = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date(std::chrono::sys_days(days.time_since_epoch()));
  const std::chrono::hh_mm_ss clock(time - days);
  char text[64];  // room for any year the compiler thinks possible
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02lld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                static_cast<long long>(clock.seconds().count()));
  return text;
}

}  // namespace

bool Countdown::tick() {
  // The position stops at the maximum, so later ticks keep returning true.
  if (position_ < maximum_) ++position_;
  return position_ >= maximum_;
}

std::string Countdown::caption(const std::string& base) const {
  const std::size_t dots = base.find("...");
  // A base without "..." is kept whole.
  const std::string head = dots == std::string::npos ? base : base.substr(0, dots + 3);
  // 360 ticks left give 180 seconds, "03:00"; 359 ticks round down to 179 seconds, "02:59".
  const int seconds = (maximum_ - position_) / kTicksPerSecond;
  char left[16];
  std::snprintf(left, sizeof left, "%02d:%02d", seconds / kSecondsPerMinute, seconds % kSecondsPerMinute);
  return head + " " + left;
}

int startWaitTicks(const Session& s) {
  if (!s.mode.WaitStart) return kShortStartWaitTicks;
  // A "WaitStartDelay" of 3 gives 3 × 60 × 2 = 360 ticks; kShortStartWaitTicks is five seconds.
  return s.productKeyValues.waitStartDelay * kSecondsPerMinute * kTicksPerSecond;
}

int closeWaitTicks(const Session& s) { return s.productKeyValues.waitMoreDelay * kTicksPerSecond; }

bool updateReminderDue(const Session& s, fix::BackupTime now) {
  if (s.mode.TaskbarHide || !s.settings.ReadSetting(kRemindSetting, true)) return false;
  // A missing or unreadable date makes the reminder due.
  const auto last = fix::ParseBackupDate(s.config->ReadStringDefault("", kLastUpdateReminder, ""));
  if (!last) return true;
  // Whole days are compared, so the time of day does not matter.
  return std::chrono::floor<std::chrono::days>(now) > std::chrono::floor<std::chrono::days>(*last);
}

void updateReminderShown(Session& s, fix::BackupTime now, bool dontRemindAgain) {
  if (dontRemindAgain) s.settings.WriteSetting(kRemindSetting, false);
  try {
    // The stored date is a week ahead of now, so the reminder is next due on the day after that.
    s.config->WriteString("", kLastUpdateReminder, config::ConfigScope::User,
                          dateText(now + std::chrono::days(kUpdateReminderDays)));
  } catch (const std::exception&) {
    // A reminder that comes again tomorrow does no harm.
  }
}

}  // namespace kv::core
