/*
 * Tests the systemd user timer support. It covers unit names derived from a job name and the
 * quoting of arguments into an ExecStart line and splitting them back. It also covers writing,
 * reading and removing the service and timer files, and parsing key=value property output.
 * readUserTimer returns what writeUserTimer wrote, and throws UserTimerError for unit files it
 * cannot read.
 */
#include "platform/user_timer.h"

#include <gtest/gtest.h>

#include "platform/host_files.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {
namespace fs = std::filesystem;

// Names are lowercased, runs of blanks, slashes, backslashes and dots collapse to one hyphen, and
// the ends are trimmed; e.g. "  Odd/name\\with..dots " gives "odd-name-with-dots".
TEST(UserTimerTest, UnitNamesAreSafeForSystemd) {
  EXPECT_EQ(unitSafeName("Tarvex - Kolvane -  Scheduled Task"), "tarvex-kolvane-scheduled-task");
  EXPECT_EQ(unitSafeName("  Odd/name\\with..dots "), "odd-name-with-dots");
  const UserTimerUnits units("/u", "Tarvex - Kolvane -  Scheduled Task");
  EXPECT_EQ(units.service, fs::path("/u/tarvex-kolvane-scheduled-task.service"));
  EXPECT_EQ(units.timerName(), "tarvex-kolvane-scheduled-task.timer");
}

TEST(UserTimerTest, ArgumentsKeepTheirTextThroughExecStart) {
  const std::vector<std::string> arguments = {
      "/opt/Tarvex - Kolvane/tarvexkv", "--data=/home/a \"b\"", "C:\\Windows\\", "$HOME", "100%", "tab\there", "",
  };
  // Each quoted argument is followed by a space. The split must give back the exact list,
  // including the empty argument, the tab and the trailing backslash.
  std::string line;
  for (const std::string& argument : arguments) line += systemdQuote(argument) + " ";
  EXPECT_EQ(splitSystemdCommand(line), arguments);
  // Nothing systemd would expand is left bare.
  EXPECT_EQ(systemdQuote("$HOME 5%"), "\"$$HOME 5%%\"");
  EXPECT_EQ(splitSystemdCommand("/bin/prog plain \"two words\""),
            (std::vector<std::string>{"/bin/prog", "plain", "two words"}));
  // An unclosed quote, an unknown escape and a trailing backslash each throw rather than guess.
  for (const char* bad : {"\"open", "\"bad \\q escape\"", "end\\"})
    EXPECT_THROW(splitSystemdCommand(bad), UserTimerError) << bad;
}

TEST(UserTimerTest, FilesAreWrittenAndReadBack) {
  const test::TempDir dir;
  const UserTimerUnits units(dir.path() / "config" / "systemd" / "user", "Job");
  // Before anything is written there are no files, and reading gives nullopt instead of throwing.
  EXPECT_FALSE(readUserTimer(units).has_value());

  const ScheduledJob job{{"/opt/kv/tarvexkv", "--data=/d", "/taskbarhide", "/AUTOCHECK"}, {"daily", "Mon 10:00"}};
  writeUserTimer(units, job);
  const auto read = readUserTimer(units);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->command, job.command);
  EXPECT_EQ(read->calendar, job.calendar);
  const std::string timer = host::readWholeFile(units.timer);
  // Unit= names the service by its unit-safe name, so "Job" appears as "job.service".
  EXPECT_NE(timer.find("Unit=job.service\n"), std::string::npos) << timer;

  // An empty OnCalendar resets the list, as systemd reads it.
  host::writeWholeFile(units.timer, "[Timer]\nOnCalendar=daily\nOnCalendar=\nOnCalendar=weekly\n[Install]\nOnCalendar=x\n");
  // Only OnCalendar lines in [Timer] count: the empty one drops "daily", and the one under
  // [Install] is ignored, leaving "weekly".
  EXPECT_EQ(readUserTimer(units)->calendar, std::vector<std::string>{"weekly"});

  // An unterminated quote in ExecStart throws, and so does an ExecStart outside [Service].
  host::writeWholeFile(units.service, "[Service]\nExecStart=\"/opt/kv/tarvexkv\n");
  EXPECT_THROW(readUserTimer(units), UserTimerError);
  host::writeWholeFile(units.service, "[Unit]\nExecStart=/opt/kv/tarvexkv\n");
  EXPECT_THROW(readUserTimer(units), UserTimerError);

  // Both files go, and removing again when nothing is left does not throw.
  removeUserTimer(units);
  EXPECT_FALSE(fs::exists(units.service));
  EXPECT_FALSE(fs::exists(units.timer));
  EXPECT_NO_THROW(removeUserTimer(units));
}

TEST(UserTimerTest, ShowOutputIsReadByName) {
  // Each line splits at its first "=", so "X=a=b" gives "a=b". Empty values are kept, and lines
  // without "=" are skipped, leaving three entries.
  const auto properties = parseUnitProperties("LoadState=loaded\nNextElapseUSecRealtime=\nX=a=b\nnoise\n");
  EXPECT_EQ(properties.at("LoadState"), "loaded");
  EXPECT_EQ(properties.at("NextElapseUSecRealtime"), "");
  EXPECT_EQ(properties.at("X"), "a=b");
  EXPECT_EQ(properties.size(), 3u);
}

}  // namespace
}  // namespace kv::platform
