// The "Date" text of a backup index and the test whether a backup is old.
// Dates are the local time of the machine that made the backup, written as
// "yyyy-mm-dd hh:nn:ss"; the window and the command line share the age test.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace kv::fix {

using BackupTime = std::chrono::local_seconds;

// Backups are old after this many days unless "Main\RecoveryAged" says
// otherwise.
inline constexpr int kDefaultRecoveryAgedDays = 30;

// Reads the text by position: year from characters 1 to 4, month 6 to 7, day
// 9 to 10, then hour, minute and second as two digits each from character
// 12 on, one separator between them. Parts the text does not reach default
// to 1899-01-01 00:00:00. nullopt when the text has no year, a part it does
// reach is not a number, or the date or time does not exist.
std::optional<BackupTime> ParseBackupDate(std::string_view text);

// Old when `now` minus `agedDays` days is later than `date`; a date that did
// not parse is never old.
bool IsBackupOld(const std::optional<BackupTime>& date, BackupTime now, int agedDays);

// The machine's local time now, for IsBackupOld.
BackupTime LocalNow();

}  // namespace kv::fix
