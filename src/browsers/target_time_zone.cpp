/*
 * Turns UTC stamps from browser stores into the target machine's local date-times, using the
 * time-zone key of its registry. read loads the biases and the two yearly changes. biasAt places a
 * stamp in its own local year, works out that year's daylight start and end in UTC and picks the
 * bias in force. The Chromium and FILETIME converters turn their stamps into Unix seconds for
 * localFromUnix, while FAT times, being local already, use no zone.
 */
#include "browsers/target_time_zone.h"

#include "platform/reg_types.h"

namespace kv::browsers {
namespace {

using platform::RegRoot;

constexpr const char* kZoneKey = "SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation";
constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1899-12-30 to 1970-01-01.
constexpr double kUnixEpochDay = 25569;
// Seconds from 1601 (Chromium and FILETIME) to 1970.
constexpr std::int64_t kChromiumEpochOffset = 11644473600;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March so the leap day falls at a year's end; 1970-01-01 becomes year
  // 1969, dayOfYear 306, dayOfEra 135080, era 4, giving 584388 + 135080 - 719468 = 0.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Only the year is returned: a March-based year is found first, and monthIndex 10 or 11 (January,
// February) moves it on to the next civil year.
std::int64_t yearOf(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  return yearOfEra + era * 400 + (monthIndex >= 10 ? 1 : 0);
}

int weekdayOf(std::int64_t days) {  // 0 = Sunday; 1970-01-01 was a Thursday
  // In C++, % of a negative count is negative, so adding 11 (Thursday's 4 plus 7) keeps the sum
  // positive; day -1 gives 10 % 7 = 3, a Wednesday.
  return static_cast<int>(((days % 7) + 11) % 7);
}

// Seconds since 1970 of the change in `year`, in the local clock it is
// given in.
std::int64_t changeMoment(const TimeZoneChange& change, std::int64_t year) {
  const std::int64_t first = daysFromCivil(year, change.month, 1);
  // First matching weekday, then whole weeks on; for March 2024, week 2, Sunday: the 1st is a
  // Friday (5), (0 - 5 + 7) % 7 = 2 gives the 3rd, and plus 7 gives the 10th.
  std::int64_t day = first + (change.dayOfWeek - weekdayOf(first) + 7) % 7 + 7 * (change.week - 1);
  const std::int64_t nextMonth =
      change.month == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, change.month + 1, 1);
  while (day >= nextMonth) day -= 7;  // week 5 is the last of the month
  return day * kSecondsPerDay + change.hour * 3600 + change.minute * 60;
}

TimeZoneChange changeFrom(const std::optional<platform::RegValue>& value) {
  TimeZoneChange change;
  // The value holds little-endian 16-bit words: year, month, day of week, week, hour, minute. Data
  // that is too short gives month 0, which means no daylight time.
  if (!value || value->data.size() < 16) return change;
  const auto word = [&](std::size_t at) { return value->data[at] | (value->data[at + 1] << 8); };
  change.month = word(2);
  change.dayOfWeek = word(4);
  change.week = word(6);
  change.hour = word(8);
  change.minute = word(10);
  if (change.month < 1 || change.month > 12 || change.week < 1 || change.week > 5 || change.dayOfWeek > 6) {
    return TimeZoneChange{};
  }
  return change;
}

}  // namespace

TargetTimeZone TargetTimeZone::read(const platform::Registry& registry) {
  TargetTimeZone zone;
  // The registry stores the biases as unsigned 32-bit numbers; the cast to int32 brings back
  // negative ones, so 0xFFFFFFC4 becomes -60.
  const auto number = [&](const char* name) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(registry.numberValue(RegRoot::LocalMachine, kZoneKey, name).value_or(0)));
  };
  zone.bias = number("Bias");
  zone.standardBias = number("StandardBias");
  zone.daylightBias = number("DaylightBias");
  zone.standardStart = changeFrom(registry.value(RegRoot::LocalMachine, kZoneKey, "StandardStart"));
  zone.daylightStart = changeFrom(registry.value(RegRoot::LocalMachine, kZoneKey, "DaylightStart"));
  return zone;
}

std::int32_t TargetTimeZone::biasAt(std::int64_t unixSeconds) const {
  const std::int32_t standard = bias + standardBias;
  if (daylightStart.month == 0 || standardStart.month == 0) return standard;
  const std::int64_t localStandard = unixSeconds - std::int64_t{standard} * 60;
  const auto year = yearOf(localStandard >= 0 ? localStandard / kSecondsPerDay
                                              : (localStandard - kSecondsPerDay + 1) / kSecondsPerDay);
  // Each change is given in the local time in force just before it.
  const std::int64_t daylightBegins = changeMoment(daylightStart, year) + std::int64_t{standard} * 60;
  const std::int64_t daylightEnds = changeMoment(standardStart, year) + std::int64_t{bias + daylightBias} * 60;
  // With bias 300 and daylight bias -60, a 2:00 start is 07:00 UTC and a 2:00 end is 06:00 UTC.
  // When the end comes earlier in the year, daylight time spans New Year, so the test is outside
  // the interval.
  const bool daylight = daylightBegins < daylightEnds
                            ? unixSeconds >= daylightBegins && unixSeconds < daylightEnds
                            : unixSeconds >= daylightBegins || unixSeconds < daylightEnds;
  return daylight ? bias + daylightBias : standard;
}

LocalDateTime TargetTimeZone::localFromUnix(std::int64_t unixSeconds) const {
  if (unixSeconds == 0) return 0;
  const auto local = unixSeconds - std::int64_t{biasAt(unixSeconds)} * 60;
  // Whole days plus the time as a fraction; Unix 86400 at bias 0 gives 1 + 25569 = 25570.0.
  return static_cast<double>(local) / kSecondsPerDay + kUnixEpochDay;
}

LocalDateTime TargetTimeZone::localFromChromium(std::int64_t microseconds) const {
  if (microseconds <= 0) return 0;
  return localFromUnix(microseconds / 1000000 - kChromiumEpochOffset);
}

LocalDateTime TargetTimeZone::localFromFileTime(std::uint64_t ticks) const {
  if (ticks == 0) return 0;
  return localFromUnix(static_cast<std::int64_t>(ticks / 10000000) - kChromiumEpochOffset);
}

// Date word: year since 1980 in bits 9-15, month in 5-8, day in 0-4. Time word: hours in 11-15,
// minutes in 5-10, seconds/2 in 0-4. Date 0x5821 is 2024-01-01.
LocalDateTime localFromFatTime(std::uint32_t fat) {
  const int date = static_cast<int>(fat & 0xFFFF);
  const int time = static_cast<int>(fat >> 16);
  const int month = (date >> 5) & 0x0F;
  const int day = date & 0x1F;
  if (date == 0 || month < 1 || month > 12 || day < 1) return 0;
  const auto days = daysFromCivil(1980 + (date >> 9), month, day);
  const int seconds = (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
  return static_cast<double>(days) + kUnixEpochDay + seconds / static_cast<double>(kSecondsPerDay);
}

}  // namespace kv::browsers
