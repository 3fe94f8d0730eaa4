// A job the host runs on a schedule, as a systemd user timer and the service
// it starts, in the user's own unit folder. The files are written and read
// here; talking to the service manager is the caller's business.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace kv::platform {

// A unit file that is there but cannot be used; says which and why.
class UserTimerError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// $XDG_CONFIG_HOME/systemd/user, else ~/.config/systemd/user.
std::filesystem::path userUnitFolder();

// Letters and digits in lower case, every other run of characters one "-":
// "Tarvex - Kolvane -  Scheduled Task" gives "tarvex-kolvane-scheduled-task".
std::string unitSafeName(std::string_view jobName);

struct UserTimerUnits {
  std::string description;  // the job's own name
  std::filesystem::path service;
  std::filesystem::path timer;

  // "<safe name>.service" and "<safe name>.timer" in `folder`.
  UserTimerUnits(std::filesystem::path folder, std::string_view jobName);
  std::string serviceName() const { return service.filename().string(); }
  std::string timerName() const { return timer.filename().string(); }
};

struct ScheduledJob {
  std::vector<std::string> command;   // the program, then its arguments
  std::vector<std::string> calendar;  // the timer's OnCalendar values
};

// One argument of ExecStart in double quotes, with the characters systemd
// would expand ("$", "%") or end the quotes at escaped.
std::string systemdQuote(std::string_view argument);
// ExecStart's value as its arguments; throws UserTimerError on an open quote
// or a bad escape.
std::vector<std::string> splitSystemdCommand(std::string_view line);

// Both files, the folder created when missing; throws UserTimerError naming
// the file that could not be written.
void writeUserTimer(const UserTimerUnits& units, const ScheduledJob& job);
// nullopt when either file is missing; throws UserTimerError when one
// cannot be read or has no usable ExecStart.
std::optional<ScheduledJob> readUserTimer(const UserTimerUnits& units);
// Removes both files; missing ones are no error.
void removeUserTimer(const UserTimerUnits& units);

// The "Name=value" lines `systemctl show` prints, by name.
std::map<std::string, std::string, std::less<>> parseUnitProperties(std::string_view text);

}  // namespace kv::platform
