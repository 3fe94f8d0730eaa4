// "Statistics.ini": finds and removals per product, written and read back.
#include "scan/scan_statistics.h"

#include <gtest/gtest.h>

#include "config/ini_file.h"
#include "local_time.h"
#include "platform/host_files.h"
#include "support/temp_dir.h"

namespace kv::scan {
namespace {
namespace fs = std::filesystem;

TEST(ScanStatistics, RoundTripOfFindsAndRemovals) {
  test::TempDir dir;
  TimePoint now = localTime(2009, 3, 10, 12);
  // The injected clock lets the test move time between records.
  const ScanStatistics statistics(dir.path(), [&now] { return now; });
  statistics.RecordFound("  Evil Toolbar ");
  statistics.RecordFound("Alpha");
  now = localTime(2009, 3, 11, 18);
  statistics.RecordFound("evil toolbar");
  statistics.RecordRemoved("Evil Toolbar");

  const config::IniFile ini = config::loadIniFile(dir.path() / "Statistics.ini");
  // Sections appear in the order the products were first recorded.
  EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"Evil Toolbar", "Alpha"}));
  // LastFound holds the date of the latest find. LastFoundNX holds that day's midnight as a
  // time_t, so the hour of the record is dropped.
  EXPECT_EQ(ini.read("Evil Toolbar", "LastFound"), "2009-03-11");
  EXPECT_EQ(ini.read("Evil Toolbar", "LastFoundNX"),
            std::to_string(std::chrono::system_clock::to_time_t(localTime(2009, 3, 11, 0))));
  EXPECT_EQ(ini.read("Evil Toolbar", "CountFound"), "2");
  EXPECT_EQ(ini.read("Evil Toolbar", "CountRemoved"), "1");

  // Entries are sorted by name, putting Alpha first although its section is written second.
  const auto entries = statistics.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].product, "Alpha");
  EXPECT_EQ(entries[0].countFound, 1);
  EXPECT_EQ(entries[0].lastFound, localTime(2009, 3, 10, 0));
  EXPECT_EQ(entries[0].countRemoved, 0);
  // A product never removed has no removal date at all.
  EXPECT_FALSE(entries[0].lastRemoved);
  EXPECT_EQ(entries[1].product, "Evil Toolbar");
  EXPECT_EQ(entries[1].countFound, 2);
  EXPECT_EQ(entries[1].lastRemoved, localTime(2009, 3, 11, 0));
  // A zero count is shown as "-" and a missing date as an empty text.
  EXPECT_EQ(statisticsCountText(entries[0].countRemoved), "-");
  EXPECT_EQ(statisticsCountText(entries[1].countFound), "2");
  EXPECT_EQ(statisticsDateText(entries[1].lastFound), "2009-03-11");
  EXPECT_EQ(statisticsDateText(entries[0].lastRemoved), "");

  statistics.Reset();
  EXPECT_TRUE(statistics.Entries().empty());
}

TEST(ScanStatistics, ReadsDatesWithoutSecondsAndSurvivesDamagedValues) {
  test::TempDir dir;
  // The damaged values are a count "x", a non-numeric NX value and a date in another format.
  // LastFound has no NX value, so it is read from its date text.
  platform::host::writeWholeFile(dir.path() / "Statistics.ini",
                                 "[Old]\r\nLastFound=2008-12-24\r\nCountFound=x\r\n"
                                 "LastRemovedNX=junk\r\nLastRemoved=24.12.2008\r\n");
  const ScanStatistics statistics(dir.path(), [] { return localTime(2009, 3, 10, 12); });
  auto entries = statistics.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].lastFound, localTime(2008, 12, 24, 0));
  EXPECT_EQ(entries[0].countFound, 0);
  // An unreadable count reads as 0, and the date that cannot be read leaves the removal date
  // empty.
  EXPECT_FALSE(entries[0].lastRemoved);

  statistics.RecordFound("Old");
  // Counting resumes from the zero read in place of the damaged count.
  EXPECT_EQ(statistics.Entries()[0].countFound, 1);
}

TEST(ScanStatistics, AFileThatCannotBeWrittenSaysWhich) {
  test::TempDir dir;
  // A folder where the file belongs makes the write fail, and the error message must name the
  // file.
  fs::create_directories(dir.path() / "Statistics.ini");
  const ScanStatistics statistics(dir.path());
  try {
    statistics.RecordFound("Evil");
    FAIL() << "a folder in the file's place was written over";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("Statistics.ini"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace kv::scan
