/*
 * Converts system-clock times into the forms the reports print and reads the date text back;
 * everything local goes through localtime_r or mktime, so the process time zone decides each
 * result.
 */
#include "scan/report_dates.h"

#include <charconv>
#include <cstdio>

#include "platform/local_time_text.h"

namespace kv::scan {
namespace {

constexpr int kFirstPackedYear = 1980;
// 1980 plus 127, the most that the seven year bits (bits 25 to 31 of the result) can hold.
constexpr int kLastPackedYear = 2107;

std::tm localFields(TimePoint time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// Only a text that is wholly a number passes: "03" gives 3, "3x" fails because the parse stops
// before the x.
bool readNumber(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::int64_t unixSeconds(TimePoint time) {
  return std::chrono::round<std::chrono::seconds>(time.time_since_epoch()).count();
}

std::uint32_t packedFileDate(const std::tm& local) {
  const int year = local.tm_year + 1900;
  if (year < kFirstPackedYear || year > kLastPackedYear) return 0;
  const auto date = static_cast<std::uint32_t>((year - kFirstPackedYear) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
  // Seconds are stored halved: 14:30:45 packs to 28672 + 960 + 22 = 29654, and the odd second is
  // lost.
  const auto time = static_cast<std::uint32_t>(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
  return date << 16 | time;
}

std::uint32_t packedFileDate(TimePoint time) { return packedFileDate(localFields(time)); }

std::string localDateTimeText(TimePoint time) { return platform::localTimeText(time, "%Y-%m-%d %H:%M:%S"); }

std::string localDateText(TimePoint time) { return platform::localTimeText(time, "%Y-%m-%d"); }

TimePoint localMidnight(TimePoint time) {
  std::tm local = localFields(time);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  // -1 lets mktime decide daylight saving for midnight itself instead of keeping the original
  // time's flag, which differs on a day the clocks change.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

std::optional<TimePoint> parseLocalDate(std::string_view text) {
  int year = 0, month = 0, day = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !readNumber(text.substr(0, 4), year) ||
      !readNumber(text.substr(5, 2), month) || !readNumber(text.substr(8, 2), day))
    return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  if (t == -1) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t);
}

std::string durationText(std::chrono::milliseconds duration) {
  // Negative durations print as zero and hours wrap at 24: 3723456 ms gives "01:02:03.456".
  const long long ms = duration.count() < 0 ? 0 : duration.count();
  char text[24];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000 % 24, ms / 60000 % 60, ms / 1000 % 60,
                ms % 1000);
  return text;
}

std::int64_t durationSeconds(std::chrono::milliseconds duration) {
  // 1499 ms gives 1 and 2500 ms gives 2, since round sends ties to the even number.
  return std::chrono::round<std::chrono::seconds>(duration).count();
}

}  // namespace kv::scan
