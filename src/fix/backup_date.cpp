/*
 * Reads backup dates written as "YYYY-MM-DD hh:mm:ss" by fixed character positions, as local time.
 * Parts past the end of the text take default values, and any part that is not digits fails the
 * whole parse. The file also checks a backup's age and gives the local time now in the same form.
 */
#include "fix/backup_date.h"

#include <ctime>
#include <string>

namespace kv::fix {
namespace {

struct DatePart {
  std::size_t start;
  std::size_t length;
  // Text that ends after the month gives day 1 and time 00:00:00; empty text is refused before
  // this.
  int missing;  // the value when the text ends before the part
};

// Year, month, day, hour, minute, second.
constexpr DatePart kParts[] = {{0, 4, 1899}, {5, 2, 1}, {8, 2, 1}, {11, 2, 0}, {14, 2, 0}, {17, 2, 0}};

std::optional<int> readPart(std::string_view text, const DatePart& part) {
  // A part cut short by the end of the text is read from the digits that are there; the separators
  // are never checked.
  if (part.start >= text.size()) return part.missing;
  const std::string_view digits = text.substr(part.start, part.length);
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<BackupTime> ParseBackupDate(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int values[std::size(kParts)];
  for (std::size_t i = 0; i < std::size(kParts); ++i) {
    const std::optional<int> value = readPart(text, kParts[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  using namespace std::chrono;
  const year_month_day day{year{values[0]}, month{static_cast<unsigned>(values[1])},
                           std::chrono::day{static_cast<unsigned>(values[2])}};
  // day.ok() refuses a month of 13 or a day 31 in a 30-day month.
  if (!day.ok() || values[3] > 23 || values[4] > 59 || values[5] > 59) return std::nullopt;
  return local_days{day} + hours{values[3]} + minutes{values[4]} + seconds{values[5]};
}

bool IsBackupOld(const std::optional<BackupTime>& date, BackupTime now, int agedDays) {
  // A missing date is never old; the backup must be more than `agedDays` days older than `now`.
  return date && now - std::chrono::days{agedDays} > *date;
}

BackupTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r gives the broken-down local time, whose year counts from 1900 and month from 0.
  localtime_r(&now, &local);
  using namespace std::chrono;
  const year_month_day day{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                           std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  return local_days{day} + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
}

}  // namespace kv::fix
