// The date and time forms the reports and the statistics file write. All
// texts are local time.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kv::scan {

using TimePoint = std::chrono::system_clock::time_point;

// Seconds since 1970-01-01 00:00 UTC, rounded to the nearest second.
std::int64_t unixSeconds(TimePoint time);

// The packed 32-bit file date: high 16 bits (year - 1980) * 512 + month * 32
// + day, low 16 bits hour * 2048 + minute * 32 + seconds / 2; 0 outside the
// years 1980 to 2107. Not a count of seconds.
std::uint32_t packedFileDate(const std::tm& local);
std::uint32_t packedFileDate(TimePoint time);

// "yyyy-mm-dd hh:nn:ss" and "yyyy-mm-dd".
std::string localDateTimeText(TimePoint time);
std::string localDateText(TimePoint time);
// Local midnight of the given day.
TimePoint localMidnight(TimePoint time);
// "yyyy-mm-dd" read back as local midnight; nullopt when malformed.
std::optional<TimePoint> parseLocalDate(std::string_view text);

// A scan's duration as "hh:nn:ss.zzz" (hours of the day, as a time of day
// is written) and in whole seconds, rounded.
std::string durationText(std::chrono::milliseconds duration);
std::int64_t durationSeconds(std::chrono::milliseconds duration);

}  // namespace kv::scan
