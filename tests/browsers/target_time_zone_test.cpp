// Stamps in the target's local time, with daylight time applied by each
// stamp's own date, on both sides of each change.
#include "browsers/target_time_zone.h"

#include <gtest/gtest.h>

#include "platform/windows_target.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"

namespace kv::browsers {
namespace {

// 2022-06-18 04:26:40 UTC.
constexpr std::int64_t kJune2022 = 1655526400;
// Days since 1899-12-30 of 2022-06-18.
constexpr double kJune18Serial = 44730;

// A zone whose bias and daylight bias are both -60 minutes; its two rules open with months 10 and
// 3, the same months the hive test below reads as the standard and daylight starts.
TargetTimeZone centralEurope() {
  return TargetTimeZone{-60, 0, -60, {10, 5, 0, 3, 0}, {3, 5, 0, 2, 0}};
}

TEST(TargetTimeZone, DaylightTimeByTheStampsOwnDate) {
  const auto europe = centralEurope();
  const TargetTimeZone sydney{-600, 0, -60, {4, 1, 0, 3, 0}, {10, 1, 0, 2, 0}};
  const TargetTimeZone fixed{300, 0, 0, {}, {}};
  struct Case {
    const char* name;
    const TargetTimeZone& zone;
    std::int64_t utc;
    std::int32_t bias;
  };
  // Local time is UTC minus the bias in minutes, so -120 puts kJune2022 at 06:26:40. Each change
  // is checked at its last old second and at its first new one, 01:00:00 UTC. Sydney's daylight
  // time falls in January, so biasAt has to choose the rule by the stamp's own date.
  const Case cases[] = {
      {"winter", europe, 1642248000, -60},                     // 2022-01-15 12:00
      {"summer", europe, kJune2022, -120},
      {"last second before spring", europe, 1648342799, -60},  // 2022-03-27 00:59:59
      {"spring change", europe, 1648342800, -120},             // 01:00:00
      {"last second before autumn", europe, 1667091599, -120}, // 2022-10-30 00:59:59
      {"autumn change", europe, 1667091600, -60},              // 01:00:00
      {"southern winter", sydney, kJune2022, -600},
      {"southern summer", sydney, 1642248000, -660},
      {"no daylight time", fixed, kJune2022, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.zone.biasAt(c.utc), c.bias);
  }
}

TEST(TargetTimeZone, StampsOfEveryKindBecomeLocalDays) {
  const auto europe = centralEurope();
  // 04:26:40 UTC with the summer bias -120 is 06:26:40 local on serial day 44730. The Chromium
  // microseconds and the tenfold FILETIME units both name that same instant.
  const double summerMorning = kJune18Serial + (6 * 3600 + 26 * 60 + 40) / 86400.0;
  EXPECT_DOUBLE_EQ(europe.localFromUnix(kJune2022), summerMorning);
  EXPECT_DOUBLE_EQ(europe.localFromChromium(13300000000000000), summerMorning);
  EXPECT_DOUBLE_EQ(europe.localFromFileTime(13300000000000000ull * 10), summerMorning);
  // FAT times are local already: 2016-03-11 20:10:00.
  EXPECT_DOUBLE_EQ(localFromFatTime(0xa140486b), 42440 + (20 * 60 + 10) / 1440.0);
  EXPECT_EQ(localFromFatTime(0), 0);
  // A zero stamp gives day 0, not the serial of 1970-01-01.
  EXPECT_EQ(europe.localFromUnix(0), 0);
  EXPECT_EQ(europe.localFromChromium(0), 0);
}

TEST(TargetTimeZone, ReadFromTheTargetsSystemHive) {
  test::TempDir dir;
  test::copyBuiltInstallation(test::imageDescription("browsers"), dir.path() / "C");
  const platform::WindowsTarget target(platform::TargetOptions{dir.path() / "C", {}, "", dir.path() / "copies"});
  const auto zone = TargetTimeZone::read(target.registry());
  EXPECT_EQ(zone.bias, -60);
  EXPECT_EQ(zone.daylightBias, -60);
  EXPECT_EQ(zone.daylightStart.month, 3);
  EXPECT_EQ(zone.standardStart.month, 10);
  // The read zone adds its daylight bias in June: -60 plus -60.
  EXPECT_EQ(zone.biasAt(kJune2022), -120);
}

}  // namespace
}  // namespace kv::browsers
