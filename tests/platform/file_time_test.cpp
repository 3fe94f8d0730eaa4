/*
 * Checks conversions between FileTime ticks, Unix seconds plus nanoseconds, system_clock and
 * timespec, including clamping before 1601 and saturation at the top.
 */
#include "platform/file_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace kv::platform {
namespace {

using std::chrono::system_clock;

constexpr FileTime kUnixEpoch = 116'444'736'000'000'000ull;  // 1970-01-01 as FILETIME

TEST(FileTime, UnixAndSystemClockConversions) {
  EXPECT_EQ(fileTimeFromUnix(0, 0), kUnixEpoch);
  // One second is 10,000,000 ticks; 250 ns is 2.5 ticks, which truncates to 2.
  EXPECT_EQ(fileTimeFromUnix(1, 250), kUnixEpoch + 10'000'000 + 2);
  // 11,644,473,600 s times 10,000,000 equals kUnixEpoch, so this is tick zero.
  EXPECT_EQ(fileTimeFromUnix(-11'644'473'600, 0), 0u) << "1601-01-01";
  EXPECT_EQ(fileTimeFromUnix(-11'644'473'601, 0), 0u) << "before 1601";
  EXPECT_EQ(fileTimeFromUnix(std::numeric_limits<std::int64_t>::max(), 0), std::numeric_limits<FileTime>::max());

  EXPECT_EQ(systemFromFileTime(kUnixEpoch), system_clock::time_point{});
  EXPECT_EQ(fileTimeFromSystem(system_clock::time_point{}), kUnixEpoch);
  const FileTime before1970 = kUnixEpoch - 12'345'678;
  EXPECT_EQ(fileTimeFromSystem(systemFromFileTime(before1970)), before1970);
  // The expected value is the clock's maximum, rounded down to a whole multiple of 100 of its
  // ticks.
  EXPECT_EQ(systemFromFileTime(std::numeric_limits<FileTime>::max()), system_clock::time_point::max() -
                                                                          system_clock::time_point::max().time_since_epoch() % 100)
      << "beyond the clock's range saturates";

  // 10,000,003 ticks is 1 s plus 3 ticks of 100 ns, which is 300 ns.
  const timespec ts = timespecFromFileTime(kUnixEpoch + 10'000'003);
  EXPECT_EQ(ts.tv_sec, 1);
  EXPECT_EQ(ts.tv_nsec, 300);
}

}  // namespace
}  // namespace kv::platform
