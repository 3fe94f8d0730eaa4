/*
 * Tests the functions behind the scheduled scan. Some build and edit its parameter string from the
 * fix and close boxes. Others build the command for the scheduler, with the target drive, the
 * other drives and the data folder, and read its parameters back. The last ones turn the service
 * manager's timer and service properties into a status message key. All are pure functions checked
 * against tables of cases.
 */
#include "core/scheduled_scan.h"

#include <gtest/gtest.h>

namespace kv::core {
namespace {

// The stored parameter string, the states of the fix and close boxes, and the string the update
// must return.
struct UpdateCase {
  const char* parameters;
  bool autoFix;
  bool autoClose;
  const char* expected;
};

// Switches match without regard to case. Only the text of a removed switch goes, which can leave
// two blanks in a row. Switches that are missing are appended in fix-then-close order, so a close
// that was already there stays ahead of an appended fix. /AUTOCHECK goes at the end when absent,
// after a blank even in an empty string.
TEST(ScheduledScanTest, UpdateAddsOrDeletesExactlyTheSwitchOfEachBox) {
  const UpdateCase cases[] = {
      // Present and unchecked: the switch goes, the blank before it stays.
      {"/AUTOCHECK /AUTOFIX", false, false, "/AUTOCHECK "},
      {"/AUTOCHECK /AUTOFIX /AUTOCLOSE", false, true, "/AUTOCHECK  /AUTOCLOSE"},
      {"/AUTOCHECK /AUTOCLOSE", false, false, "/AUTOCHECK "},
      {"/autocheck /autofix", false, false, "/autocheck "},
      // Present and checked: unchanged.
      {"/AUTOCHECK /AUTOFIX /AUTOCLOSE", true, true, "/AUTOCHECK /AUTOFIX /AUTOCLOSE"},
      // Absent and checked: appended after a blank, the fix before the close.
      {"/AUTOCHECK", true, true, "/AUTOCHECK /AUTOFIX /AUTOCLOSE"},
      {"/AUTOCHECK /AUTOCLOSE", true, true, "/AUTOCHECK /AUTOCLOSE /AUTOFIX"},
      // Absent and unchecked: unchanged.
      {"/AUTOCHECK", false, false, "/AUTOCHECK"},
      // The scan itself is always asked for.
      {"", false, false, " /AUTOCHECK"},
      {"/AUTOFIX", true, false, "/AUTOFIX /AUTOCHECK"},
  };
  for (const UpdateCase& c : cases)
    EXPECT_EQ(updatedScheduledParameters(c.parameters, c.autoFix, c.autoClose), c.expected)
        << c.parameters << " fix " << c.autoFix << " close " << c.autoClose;
}

// New parameters always start with /AUTOCHECK, followed by the checked switches in fix-then-close
// order; hasScheduledParameter also ignores case.
TEST(ScheduledScanTest, NewParametersAndTheirBoxes) {
  EXPECT_EQ(newScheduledParameters(false, false), "/AUTOCHECK");
  EXPECT_EQ(newScheduledParameters(true, false), "/AUTOCHECK /AUTOFIX");
  EXPECT_EQ(newScheduledParameters(false, true), "/AUTOCHECK /AUTOCLOSE");
  EXPECT_EQ(newScheduledParameters(true, true), "/AUTOCHECK /AUTOFIX /AUTOCLOSE");
  EXPECT_TRUE(hasScheduledParameter("/autocheck /AutoFix", "/AUTOFIX"));
  EXPECT_FALSE(hasScheduledParameter("/AUTOCHECK /AUTOCLOSE", "/AUTOFIX"));
}

TEST(ScheduledScanTest, CommandRunsThisTargetWithoutWindowAndGivesItsParametersBack) {
  // Drive C becomes the --target path, and each other drive becomes --drive=<letter>:<path>.
  // Because the command is a vector of arguments, the path with a blank stays one element.
  platform::DriveMap drives;
  drives.map('C', "/mnt/win");
  drives.map('D', "/mnt/data disk");
  const auto command = scheduledCommand("/opt/kv/tarvexkv", drives, "/home/u/data", "/AUTOCHECK  /AUTOCLOSE");
  EXPECT_EQ(command, (std::vector<std::string>{"/opt/kv/tarvexkv", "--target=/mnt/win", "--drive=D:/mnt/data disk",
                                               "--data=/home/u/data", "/taskbarhide", "/AUTOCHECK", "/AUTOCLOSE"}));
  // The two blanks of the stored string give two separate arguments, and reading them back joins
  // them with one blank.
  EXPECT_EQ(scheduledParameters(command), "/AUTOCHECK /AUTOCLOSE");

  // The first five elements, from the program path through /taskbarhide, are kept; only the
  // parameters after them change.
  const auto updated = withScheduledParameters(command, "/AUTOCHECK /AUTOFIX");
  EXPECT_EQ(std::vector<std::string>(updated.begin(), updated.begin() + 5),
            std::vector<std::string>(command.begin(), command.begin() + 5));
  EXPECT_EQ(scheduledParameters(updated), "/AUTOCHECK /AUTOFIX");

  // A command edited by hand without the switch still runs without a window.
  EXPECT_EQ(scheduledParameters({"/opt/kv/tarvexkv", "/AUTOCHECK"}), "/AUTOCHECK");
  // When /taskbarhide is missing, it is inserted right after the program path.
  EXPECT_EQ(withScheduledParameters({"/opt/kv/tarvexkv", "/AUTOCHECK"}, "/AUTOCHECK"),
            (std::vector<std::string>{"/opt/kv/tarvexkv", "/taskbarhide", "/AUTOCHECK"}));
  EXPECT_EQ(scheduledParameters({}), "");
}

struct StatusCase {
  const char* what;
  UnitProperties timer;
  UnitProperties service;
  bool hasTriggers;
  const char* expected;
};

// The timer is loaded, active and enabled, with both a next and a last trigger time, and the
// service ran with success; each case changes one property of either one.
TEST(ScheduledScanTest, StatusFollowsWhatTheServiceManagerSays) {
  const UnitProperties waiting{{"LoadState", "loaded"},
                               {"ActiveState", "active"},
                               {"UnitFileState", "enabled"},
                               {"NextElapseUSecRealtime", "Tue 2026-12-15 10:00:00 UTC"},
                               {"LastTriggerUSec", "Mon 2026-12-14 10:00:00 UTC"}};
  const UnitProperties idle{{"ActiveState", "inactive"}, {"Result", "success"}};
  // Takes the properties by value and returns the changed copy, so waiting and idle stay untouched
  // for the later cases.
  auto with = [](UnitProperties p, const char* name, const char* value) {
    p[name] = value;
    return p;
  };
  // The same bad-setting load state gives NotScheduled without triggers and InvalidTask with them.
  // A not-found load state gives NotScheduled even with triggers.
  const StatusCase cases[] = {
      {"ready", waiting, idle, true, "SchedulerTaskReady"},
      {"no trigger yet", with(waiting, "LoadState", "bad-setting"), idle, false, "SchedulerTaskNotScheduled"},
      {"not loaded", with(waiting, "LoadState", "not-found"), idle, true, "SchedulerTaskNotScheduled"},
      {"broken", with(waiting, "LoadState", "bad-setting"), idle, true, "SchedulerInvalidTask"},
      {"running", waiting, with(idle, "ActiveState", "activating"), true, "SchedulerTaskRunning"},
      {"failed run", waiting, with(idle, "Result", "exit-code"), true, "SchedulerTaskTerminated"},
      {"disabled", with(waiting, "UnitFileState", "disabled"), idle, true, "SchedulerTaskDisabled"},
      {"stopped", with(waiting, "ActiveState", "inactive"), idle, true, "SchedulerTaskDisabled"},
      {"no more runs", with(waiting, "NextElapseUSecRealtime", ""), idle, true, "SchedulerTaskNoMoreRuns"},
      {"never ran", with(waiting, "LastTriggerUSec", "n/a"), idle, true, "SchedulerTaskNotYetRun"},
  };
  for (const StatusCase& c : cases)
    EXPECT_EQ(scheduledStatusKey(c.timer, c.service, c.hasTriggers), c.expected) << c.what;
  EXPECT_EQ(scheduledTimeText(waiting, "LastTriggerUSec"), "Mon 2026-12-14 10:00:00 UTC");
  // A time of "0" counts as no time and gives an empty string, while any other value comes back
  // unchanged.
  EXPECT_EQ(scheduledTimeText(with(waiting, "LastTriggerUSec", "0"), "LastTriggerUSec"), "");
}

}  // namespace
}  // namespace kv::core
