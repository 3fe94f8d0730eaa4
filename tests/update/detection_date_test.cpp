/*
 * Checks how the detection date is derived from an Updates folder. For the main and beta rules,
 * each package's ReleaseDate in downloaded.ini is weighed against the package file's write date.
 * The test also checks how the two dates turn into the label text.
 */
#include "update/detection_date.h"

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "config/messages.h"
#include "support/temp_dir.h"

namespace kv::update {
namespace {

namespace fs = std::filesystem;

// Writes the text and sets the write time to noon of that day, which stays on the same date in any
// time zone within twelve hours of UTC.
void writeDated(const fs::path& file, std::string_view text, std::chrono::sys_days day) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
  fs::last_write_time(file, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(day) + std::chrono::hours(12)));
}

using namespace std::chrono_literals;

TEST(DetectionDateTest, LaterOfReleaseAndPackageFileForMainAndBeta) {
  test::TempDir dir;
  const fs::path updates = dir.path() / "Updates";
  // An empty folder gives an empty main date.
  EXPECT_EQ(detectionDates(dir.path()).main, "");
  EXPECT_EQ(detectionDateText({}), config::Message("LastDetectionUpdateNotThere"));

  writeDated(updates / "downloaded.ini",
             "[includes.zip]\nReleaseDate=2009-05-01\n[includesb.zip]\nReleaseDate=2009-05-03\n", 2009y / 5 / 1);
  // includes.zip dated May 3 beats its recorded May 1; the beta has no package file, so its
  // recorded May 3 stands.
  writeDated(updates / "includes.zip", "package", 2009y / 5 / 3);
  const DetectionDates dates = detectionDates(dir.path());
  EXPECT_EQ(dates.main, "2009-05-03");  // the file is newer than its recorded release
  EXPECT_EQ(dates.beta, "2009-05-03");
  // A beta no later than the main rules is not named.
  EXPECT_EQ(detectionDateText(dates), config::Message("LastDetectionUpdate") + ": 2009-05-03");
  EXPECT_EQ(detectionDateText({"2009-05-03", "2009-05-04"}),
            config::Message("LastDetectionUpdate") + " (beta): 2009-05-04");
  // An empty main date with a beta date still names the beta.
  EXPECT_EQ(detectionDateText({"", "2009-05-04"}), config::Message("LastDetectionUpdate") + " (beta): 2009-05-04");
}

}  // namespace
}  // namespace kv::update
