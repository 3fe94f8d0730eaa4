/*
 * Builds and edits the scheduled scan's parameter string, turns it into the argument list the host
 * runs and back, and maps systemd properties of its timer and service to a status message key.
 * Switches are matched without regard to case by upper-casing a copy of the text. In a command,
 * "/taskbarhide" marks where the parameters begin: withScheduledParameters writes them after it
 * and scheduledParameters reads them back from there. scheduledStatusKey tests its conditions in a
 * fixed order, and the first one that holds decides the key.
 */
#include "core/scheduled_scan.h"

#include <algorithm>
#include <cctype>

namespace kv::core {
namespace {

constexpr std::string_view kAutoCheck = "/AUTOCHECK";
constexpr std::string_view kAutoFix = "/AUTOFIX";
constexpr std::string_view kAutoClose = "/AUTOCLOSE";
constexpr std::string_view kNoWindow = "/taskbarhide";
constexpr char kSystemDrive = 'C';

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Adds or deletes one switch as the box says.
void follow(std::string& parameters, std::string_view name, bool wanted) {
  // The position found in the upper-cased copy is valid in the original, because upper-casing
  // keeps the length; `name` must already be upper case, which every constant here is. Only the
  // first occurrence is erased, and the blank before it stays: "/autocheck /autofix" with
  // "/AUTOFIX" unwanted finds 11, erases 8 characters and leaves "/autocheck ".
  const std::size_t at = upper(parameters).find(name);
  if (wanted && at == std::string::npos) parameters += " " + std::string(name);
  if (!wanted && at != std::string::npos) parameters.erase(at, name.size());
}

std::string property(const UnitProperties& properties, std::string_view name) {
  const auto found = properties.find(name);
  return found == properties.end() ? std::string() : found->second;
}

bool isOneOf(const std::string& value, std::initializer_list<std::string_view> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

std::string newScheduledParameters(bool autoFix, bool autoClose) {
  std::string parameters(kAutoCheck);
  if (autoFix) parameters += " " + std::string(kAutoFix);
  if (autoClose) parameters += " " + std::string(kAutoClose);
  return parameters;
}

std::string updatedScheduledParameters(std::string parameters, bool autoFix, bool autoClose) {
  follow(parameters, kAutoCheck, true);
  // "/AUTOCLOSE" holds no "/AUTOFIX", so the order of the two does not matter.
  follow(parameters, kAutoFix, autoFix);
  follow(parameters, kAutoClose, autoClose);
  return parameters;
}

bool hasScheduledParameter(std::string_view parameters, std::string_view name) {
  // This is a substring test, so a shorter name that starts another switch also counts as present.
  return upper(parameters).find(upper(name)) != std::string::npos;
}

std::vector<std::string> scheduledCommand(const std::filesystem::path& executable, const platform::DriveMap& drives,
                                          const std::filesystem::path& dataFolder, std::string_view parameters) {
  std::vector<std::string> command{executable.string()};
  // The system drive's root goes in as the target; the loop below passes every other mapped letter
  // as "--drive=X:root" and skips C.
  if (const auto root = drives.root(kSystemDrive)) command.push_back("--target=" + root->string());
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (const auto root = drives.root(letter); root && letter != kSystemDrive)
      command.push_back(std::string("--drive=") + letter + ":" + root->string());
  command.push_back("--data=" + dataFolder.string());
  command.emplace_back(kNoWindow);
  // The command now ends in "/taskbarhide", so everything before it is kept and the parameters are
  // appended after it.
  return withScheduledParameters(std::move(command), parameters);
}

std::vector<std::string> withScheduledParameters(std::vector<std::string> command, std::string_view parameters) {
  const auto noWindow = std::find(command.begin(), command.end(), kNoWindow);
  if (noWindow != command.end()) {
    // Whatever followed the marker is the old parameters, and it is dropped.
    command.erase(noWindow + 1, command.end());
  } else {
    // Without the marker, only the program is kept, or nothing at all for an empty command, and
    // the marker is then appended.
    command.resize(std::min<std::size_t>(command.size(), 1));
    command.emplace_back(kNoWindow);
  }
  std::size_t start = 0;
  while (start < parameters.size()) {
    // find gives npos when no blank is left, and min turns that into the end of the text. The
    // check below skips empty pieces: "/AUTOCHECK  /AUTOFIX" yields "/AUTOCHECK" from 0 to 10, an
    // empty piece at 11, then "/AUTOFIX".
    const std::size_t end = std::min(parameters.find(' ', start), parameters.size());
    if (end > start) command.emplace_back(parameters.substr(start, end - start));
    start = end + 1;
  }
  return command;
}

std::string scheduledParameters(const std::vector<std::string>& command) {
  if (command.empty()) return {};
  auto first = std::find(command.begin(), command.end(), kNoWindow);
  // Without the marker, begin+1 skips the program; the empty case has already returned.
  first = first == command.end() ? command.begin() + 1 : first + 1;
  std::string parameters;
  for (auto it = first; it != command.end(); ++it) parameters += (parameters.empty() ? "" : " ") + *it;
  return parameters;
}

std::string scheduledStatusKey(const UnitProperties& timer, const UnitProperties& service, bool hasTriggers) {
  // systemd refuses a timer without triggers, which is what a new job is.
  if (!hasTriggers) return "SchedulerTaskNotScheduled";
  // A missing property reads as empty, so a timer with no LoadState is not "loaded" and counts as
  // invalid.
  const std::string load = property(timer, "LoadState");
  if (load == "not-found") return "SchedulerTaskNotScheduled";
  if (load != "loaded") return "SchedulerInvalidTask";
  // A service that is running wins over the failed Result of an earlier run.
  if (isOneOf(property(service, "ActiveState"), {"active", "activating", "reloading", "deactivating"}))
    return "SchedulerTaskRunning";
  if (const std::string result = property(service, "Result"); !result.empty() && result != "success")
    return "SchedulerTaskTerminated";
  // starts_with also accepts states such as "enabled-runtime".
  if (!property(timer, "UnitFileState").starts_with("enabled") || property(timer, "ActiveState") != "active")
    return "SchedulerTaskDisabled";
  if (scheduledTimeText(timer, "NextElapseUSecRealtime").empty()) return "SchedulerTaskNoMoreRuns";
  if (scheduledTimeText(timer, "LastTriggerUSec").empty()) return "SchedulerTaskNotYetRun";
  return "SchedulerTaskReady";
}

std::string scheduledTimeText(const UnitProperties& properties, std::string_view name) {
  const std::string value = property(properties, name);
  // A property that is absent also comes back empty.
  return isOneOf(value, {"n/a", "0"}) ? std::string() : value;
}

}  // namespace kv::core
