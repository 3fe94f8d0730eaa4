// Browser stores keep times in UTC; items show them in the target's local
// time, with the daylight-saving rule of the target's time zone applied at
// each stamp's own date.
#pragma once

#include <cstdint>

#include "browsers/browser_types.h"
#include "platform/registry.h"

namespace kv::browsers {

// A yearly change between standard and daylight time, as Windows stores it:
// month 1-12 (0: no daylight time), the week in the month 1-5 (5: the last),
// the day of the week 0-6 (0: Sunday), and the local time of day.
struct TimeZoneChange {
  int month = 0;
  int week = 0;
  int dayOfWeek = 0;
  int hour = 0;
  int minute = 0;
};

struct TargetTimeZone {
  // Minutes: UTC = local time + bias.
  std::int32_t bias = 0;
  std::int32_t standardBias = 0;
  std::int32_t daylightBias = 0;
  TimeZoneChange standardStart;
  TimeZoneChange daylightStart;

  // From SYSTEM\CurrentControlSet\Control\TimeZoneInformation; UTC when the
  // key is missing.
  static TargetTimeZone read(const platform::Registry& registry);

  // The bias in force at `unixSeconds` (UTC).
  std::int32_t biasAt(std::int64_t unixSeconds) const;
  // Local time in days since 1899-12-30; 0 for a stamp of 0.
  LocalDateTime localFromUnix(std::int64_t unixSeconds) const;
  // The microseconds since 1601-01-01 (UTC) that Chromium stores.
  LocalDateTime localFromChromium(std::int64_t microseconds) const;
  // A Windows FILETIME (100-nanosecond ticks since 1601, UTC).
  LocalDateTime localFromFileTime(std::uint64_t ticks) const;
};

// A FAT date and time (date in the low word), which is local time already;
// 0 when not set or not a date.
LocalDateTime localFromFatTime(std::uint32_t fat);

}  // namespace kv::browsers
