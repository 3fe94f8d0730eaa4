/*
 * Tests how the program hands over to the updater. updaterCommand builds an argument vector from
 * the program folder, the data folder and the run flags. runAndWait and startDetached launch a
 * command in a given working folder. scheduledUpdateJob's command must survive a write and read of
 * a user timer.
 */
#include "update/updater_handover.h"

#include <gtest/gtest.h>

#include "core/scheduled_update.h"
#include "support/temp_dir.h"

namespace kv::update {
namespace {

namespace fs = std::filesystem;

// Folder names with blanks, quotes and characters a shell or systemd would
// expand reach the updater as they are.
const fs::path kOddFolder = "/opt/Tarvex - Kolvane/it's $HOME 100%";

// Each path stays one vector element with no quoting; "/search" always follows the data option,
// and the set flags come after it in a fixed order.
TEST(UpdaterHandoverTest, CommandIsAnArgumentListWithTheRunsFlags) {
  EXPECT_EQ(updaterCommand(kOddFolder, "/d ata", {}),
            (std::vector<std::string>{kOddFolder.string() + "/KVUpdate", "--data=/d ata", "/search"}));
  EXPECT_EQ(updaterCommand(kOddFolder, "/d", {.autoUpdate = true, .autoClose = true, .taskbarHide = true}),
            (std::vector<std::string>{kOddFolder.string() + "/KVUpdate", "--data=/d", "/search", "/autoupdate",
                                      "/autoclose", "/taskbarhide"}));
}

TEST(UpdaterHandoverTest, WaitReportsTheExitCodeOrGivesUpAtTheLimit) {
  test::TempDir dir;
  EXPECT_EQ(runAndWait({"/bin/sh", "-c", "exit 10"}, dir.path(), std::chrono::seconds(10)), 10);
  // The working folder is the one given.
  EXPECT_EQ(runAndWait({"/bin/sh", "-c", "test \"$PWD\" = \"$0\"", dir.path().string()}, dir.path(),
                       std::chrono::seconds(10)),
            0);
  // runAndWait yields nullopt both when the time limit passes and when the program cannot be
  // started, here because the file does not exist.
  EXPECT_EQ(runAndWait({"/bin/sleep", "5"}, dir.path(), std::chrono::milliseconds(200)), std::nullopt);
  EXPECT_EQ(runAndWait({(dir.path() / "KVUpdate").string()}, dir.path(), std::chrono::seconds(10)), std::nullopt);
  EXPECT_FALSE(startDetached({(dir.path() / "KVUpdate").string()}, dir.path()));
}

TEST(UpdaterHandoverTest, ScheduledTaskKeepsTheCommandWhole) {
  test::TempDir dir;
  const platform::UserTimerUnits units(dir.path(), core::kScheduledUpdateName);
  const platform::ScheduledJob job = core::scheduledUpdateJob(kOddFolder, "/d");
  platform::writeUserTimer(units, job);
  const auto read = platform::readUserTimer(units);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->command, job.command);
  // The job reads back ending with /autoclose and with an empty calendar.
  EXPECT_EQ(read->command.back(), "/autoclose");
  EXPECT_TRUE(read->calendar.empty());
}

}  // namespace
}  // namespace kv::update
