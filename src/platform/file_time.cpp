/*
 * Converts times between Unix seconds, std::chrono::system_clock time points, timespec and
 * FileTime ticks. Every conversion shifts by kUnixEpochSeconds and scales by 10,000,000 ticks a
 * second. fileTimeFromSystem splits a time point into whole seconds and a non-negative nanosecond
 * rest, then lets fileTimeFromUnix do the clamping. systemFromFileTime clamps to the clock's own
 * range.
 */
#include "platform/file_time.h"

#include <algorithm>
#include <limits>

namespace kv::platform {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kNanosPerTick = 100;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;

}  // namespace

FileTime fileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds) {
  // The largest second count whose ticks still fit; the extra -1 leaves room for up to 9,999,999
  // sub-second ticks added at the end.
  constexpr std::int64_t kMaxUnixSeconds =
      static_cast<std::int64_t>(std::numeric_limits<FileTime>::max() / kTicksPerSecond) - kUnixEpochSeconds - 1;
  if (seconds < -kUnixEpochSeconds)
    return 0;
  if (seconds > kMaxUnixSeconds)
    return std::numeric_limits<FileTime>::max();
  // Nanoseconds below 100 are dropped: seconds 0, nanoseconds 550 gives 116444736000000005.
  return static_cast<std::uint64_t>(seconds + kUnixEpochSeconds) * kTicksPerSecond + nanoseconds / kNanosPerTick;
}

FileTime fileTimeFromSystem(std::chrono::system_clock::time_point time) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  std::int64_t seconds = nanos / 1'000'000'000;
  std::int64_t rest = nanos % 1'000'000'000;
  // Division truncates toward zero, so -1 ns gives seconds 0, rest -1; this turns it into seconds
  // -1, rest 999999999.
  if (rest < 0) {
    --seconds;
    rest += 1'000'000'000;
  }
  return fileTimeFromUnix(seconds, static_cast<std::uint32_t>(rest));
}

std::chrono::system_clock::time_point systemFromFileTime(FileTime time) {
  using Clock = std::chrono::system_clock;
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>;
  // The clock's range (about 1678 to 2262 for nanoseconds) is narrower than FILETIME's.
  constexpr std::int64_t kMaxTicks = std::chrono::duration_cast<Ticks>(Clock::duration::max()).count();
  constexpr std::int64_t kMinTicks = std::chrono::duration_cast<Ticks>(Clock::duration::min()).count();
  // Values above the signed range are capped first so the cast cannot wrap negative.
  const auto signedTime = static_cast<std::int64_t>(std::min<FileTime>(time, std::numeric_limits<std::int64_t>::max()));
  // Times outside the clock's range become its minimum or maximum.
  const std::int64_t sinceUnix = std::clamp(signedTime - kUnixEpochSeconds * kTicksPerSecond, kMinTicks, kMaxTicks);
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(Ticks(sinceUnix)));
}

timespec timespecFromFileTime(FileTime time) {
  timespec ts{};
  // No clamping here; 116444736000000005 gives tv_sec 0, tv_nsec 500, and times before 1970 get a
  // negative tv_sec with a non-negative tv_nsec.
  ts.tv_sec = static_cast<std::time_t>(static_cast<std::int64_t>(time / kTicksPerSecond) - kUnixEpochSeconds);
  ts.tv_nsec = static_cast<long>((time % kTicksPerSecond) * kNanosPerTick);
  return ts;
}

}  // namespace kv::platform
