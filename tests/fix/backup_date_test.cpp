// Backup dates as the index writes them, as other machines may have written
// them, and the age test the recovery list marks old backups by.
#include "fix/backup_date.h"

#include <gtest/gtest.h>

namespace kv::fix {
namespace {
using namespace std::chrono;

BackupTime at(year_month_day day, int h, int m, int s) {
  return local_days{day} + hours{h} + minutes{m} + seconds{s};
}

TEST(ParseBackupDate, ReadsByPositionWithDefaultsForMissingParts) {
  struct Case {
    const char* text;
    std::optional<BackupTime> expected;
  };
  const Case cases[] = {
      {"2026-12-13 23:44:26", at(2026y / 12 / 13, 23, 44, 26)},
      {"2026/12/13T07.05.09 extra", at(2026y / 12 / 13, 7, 5, 9)},
      {"2026-12-13", at(2026y / 12 / 13, 0, 0, 0)},
      {"2026-12-13 23:44", at(2026y / 12 / 13, 23, 44, 0)},
      {"2026", at(2026y / 1 / 1, 0, 0, 0)},
      {"2026-1", at(2026y / 1 / 1, 0, 0, 0)},
      {"2024-02-29 12:00:00", at(2024y / 2 / 29, 12, 0, 0)},
      // Written under another locale, or not a date at all: unparsable.
      {"13.12.2026 23:44:26", std::nullopt},
      {"12/13/2026 11:44:26 PM", std::nullopt},
      {"No date specified", std::nullopt},
      {"", std::nullopt},
      {"2026-02-30 00:00:00", std::nullopt},
      {"2026-13-01 00:00:00", std::nullopt},
      {"2026-12-13 24:00:00", std::nullopt},
      {"2026-12-13 23:60:00", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseBackupDate(c.text), c.expected) << c.text;
}

TEST(IsBackupOld, OldOnlyWhenTheDelayHasPassedAndTheDateParsed) {
  const BackupTime now = at(2026y / 12 / 13, 12, 0, 0);
  struct Case {
    const char* date;
    int days;
    bool old;
  };
  const Case cases[] = {
      {"2026-11-13 11:59:59", 30, true},
      {"2026-11-13 12:00:00", 30, false},  // exactly the delay: not yet
      {"2026-12-06 11:00:00", 7, true},
      {"2026-12-06 11:00:00", 90, false},
      {"1999-01-01 00:00:00", 30, true},
      {"13.11.1999 10:00:00", 30, false},  // another locale's text never counts
      {"No date specified", 7, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsBackupOld(ParseBackupDate(c.date), now, c.days), c.old) << c.date << " after " << c.days;
}

}  // namespace
}  // namespace kv::fix
