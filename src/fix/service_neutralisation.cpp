/*
 * Neutralises one service of the offline target and reports each action as a ServiceStep, in the
 * order it ran. The helpers catch their own exceptions and turn them into a step's detail, so one
 * failure never ends the run early, with one exception: NeutraliseService reads the installed
 * service, exports its key, and stops there unless that export succeeded. After the export it
 * writes Start and ErrorControl and records "terminate" and "stop" as already satisfied. It then
 * renames and/or force-deletes the service's file, unless fileRefusal forbids touching it.
 */
#include "fix/service_neutralisation.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>

#include "config/messages.h"
#include "fix/forced_deletion.h"
#include "fix/process_termination.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/reg_export.h"
#include "scan/installed_services.h"

namespace kv::fix {
namespace {

using platform::RegRoot;
using platform::RegValue;

constexpr std::uint32_t kStartOnDemand = 3;
constexpr std::uint32_t kStartDisabled = 4;
constexpr std::uint32_t kErrorControlIgnore = 0;
// renameFile appends this suffix, and deleteFiles also deletes the name with the suffix, so a file
// renamed in the same call is still removed.
constexpr std::string_view kToBeDeleted = "_tobedeleted";

// Each "%s" of the message takes the next text.
std::string fillIn(std::string text, std::initializer_list<std::string_view> values) {
  // pos moves past each inserted value, so a "%s" inside a value is never replaced. Spare values
  // are dropped and spare "%s" stay as they are. Example: "%s (%s)" with {"Foo", "bar"} gives "Foo
  // (bar)".
  std::size_t pos = 0;
  for (std::string_view value : values) {
    pos = text.find("%s", pos);
    if (pos == std::string::npos) break;
    text.replace(pos, 2, value);
    pos += value.size();
  }
  return text;
}

ServiceStep backup(const platform::WindowsTarget& target, const std::string& key, const std::filesystem::path& file) {
  // The step stays not done unless both the export and the write succeed. NeutraliseService checks
  // this before it changes anything.
  ServiceStep step{"backup", false, {}};
  try {
    platform::ExportOptions options;
    // The same code page drives both the export options and the writer, so the text form and the
    // exported strings agree.
    options.ansiCodePage = target.ansiCodePage();
    platform::RegTextWriter writer(platform::RegTextForm::Version5, options.ansiCodePage);
    platform::exportKey(target.registry(), RegRoot::LocalMachine, key, writer, options);
    const auto bytes = writer.bytes();
    // The exported bytes are written unchanged, and createFolders makes any missing folders of the
    // backup path.
    platform::writeFileDurably(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               {.createFolders = true});
    step.done = true;
    step.detail = "exported to " + file.string();
  } catch (const std::exception& e) {
    step.detail = e.what();
  }
  return step;
}

// The number in the stored value's own number type; any other type gives
// way to a DWORD, the type Windows reads.
RegValue numberValue(const std::optional<RegValue>& old, std::string_view name, std::uint32_t n) {
  // DWORD is the default; only a stored QWORD or big-endian DWORD changes the type.
  RegValue value{std::string(name), platform::REG_DWORD_T, platform::regDwordData(n)};
  if (old && old->type == platform::REG_QWORD_T) {
    value.type = platform::REG_QWORD_T;
    value.data = platform::regQwordData(n);
  } else if (old && old->type == platform::REG_DWORD_BIG_ENDIAN_T) {
    value.type = platform::REG_DWORD_BIG_ENDIAN_T;
    // For a big-endian DWORD the most significant byte comes first: n = 4 gives {0, 0, 0, 4}.
    value.data = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                  static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  }
  return value;
}

// "Start 2 -> 4", or empty when the value is so already.
std::string setNumber(platform::Registry& reg, const std::string& key, std::string_view name, std::uint32_t wanted) {
  const auto old = reg.value(RegRoot::LocalMachine, key, name);
  // A plain number and a flag: GCC sees the optional's payload as maybe unset.
  std::uint64_t current = 0;
  bool present = false;
  // A stored value whose data regDataAsNumber cannot read counts as absent and is overwritten.
  if (old)
    if (const auto number = platform::regDataAsNumber(*old)) {
      current = *number;
      present = true;
    }
  // The value is written only when it differs. Example: Start 2 with wanted 4 writes and returns
  // "Start 2 -> 4"; a missing Start gives "Start absent -> 4".
  if (present && current == wanted) return {};
  reg.setValue(RegRoot::LocalMachine, key, numberValue(old, name, wanted));
  return std::string(name) + " " + (present ? std::to_string(current) : "absent") + " -> " + std::to_string(wanted);
}

ServiceStep startType(platform::Registry& reg, const std::string& key, const scan::ServiceActions& actions) {
  // The action name follows actions.manual, in the same way the Start value does.
  ServiceStep step{actions.manual ? "manual" : "deactivate", false, {}};
  try {
    std::string changes = setNumber(reg, key, "Start", actions.manual ? kStartOnDemand : kStartDisabled);
    const std::string errorControl = setNumber(reg, key, "ErrorControl", kErrorControlIgnore);
    // The comma goes in only when both values changed, for example "Start 2 -> 4, ErrorControl 1
    // -> 0".
    if (!changes.empty() && !errorControl.empty()) changes += ", ";
    changes += errorControl;
    // The hive is flushed even when nothing changed; a throw here leaves the step not done.
    reg.flush();
    step.done = true;
    step.detail = changes.empty() ? "unchanged" : changes;
  } catch (const std::exception& e) {
    step.detail = e.what();
  }
  return step;
}

ServiceStep notRunning(std::string action) {
  // Always done: the target is offline, so nothing needs stopping.
  return {std::move(action), true, "not running (" + std::string(kNoRunningProcesses) + ")"};
}

// Why the service's file is left alone; nullopt when it may be touched.
std::optional<std::string> fileRefusal(const platform::WindowsTarget& target, const std::string& fileName) {
  // The empty-name and shared-host checks guard both renameFile and deleteFiles.
  if (fileName.empty()) return "the service names no file";
  if (scan::isSharedServiceHost(target, fileName))
    return fileName + " is the shared service host of Windows and is never removed";
  return std::nullopt;
}

ServiceStep renameFile(const platform::WindowsTarget& target, const std::string& fileName) {
  ServiceStep step{"renamefile", false, {}};
  if (auto refusal = fileRefusal(target, fileName)) {
    step.detail = std::move(*refusal);
    return step;
  }
  const std::string renamed = fileName + std::string(kToBeDeleted);
  const auto moved = platform::FileOps(target.drives()).move(fileName, renamed);
  // done follows the move's result; the detail gives the new name or the move's error message.
  step.done = moved.ok();
  step.detail = moved ? "renamed to " + renamed : moved.error().message();
  return step;
}

std::string describe(const DeletionOutcome& outcome, const std::string& path) {
  switch (outcome.result) {
    case DeletionResult::Deleted:
      return path + " deleted";
    case DeletionResult::ScheduledAtRestart:
      return outcome.scheduledPath + " will be deleted when Windows starts";
    case DeletionResult::Failed:
      break;
  }
  // For Failed, the message of the last recorded failure is used.
  return outcome.failures.back().message();
}

ServiceStep deleteFiles(const RemovalTarget& removal, const std::string& fileName) {
  ServiceStep step{"deletefile", false, {}};
  if (auto refusal = fileRefusal(removal.target, fileName)) {
    step.detail = std::move(*refusal);
    return step;
  }
  // done starts true and is ANDed with each outcome, so one failure marks the step failed while
  // both names are still tried. Their details are joined with "; ".
  step.done = true;
  for (const std::string& path : {fileName, fileName + std::string(kToBeDeleted)}) {
    const DeletionOutcome outcome = DeleteFileForced(removal, path);
    step.done = step.done && outcome.done();
    if (!step.detail.empty()) step.detail += "; ";
    step.detail += describe(outcome, path);
  }
  return step;
}

}  // namespace

bool ServiceNeutralisation::complete() const {
  // backedUp() is required as well as every step being done, so a report without a leading backup
  // step is never complete.
  return backedUp() && std::all_of(steps.begin(), steps.end(), [](const ServiceStep& s) { return s.done; });
}

ServiceNeutralisation NeutraliseService(const RemovalTarget& removal, std::string_view keyName,
                                        const scan::ServiceActions& actions, const std::filesystem::path& backupFile) {
  ServiceNeutralisation report;
  platform::WindowsTarget& target = removal.target;
  // The key path is built from the control set that scan::servicesKeyPath reports, plus the given
  // key name.
  const std::string key = scan::servicesKeyPath(target) + "\\" + std::string(keyName);
  const auto service = scan::readInstalledService(target, keyName);
  // A missing service yields a single failed "backup" step, so backedUp() is false and warning
  // stays empty.
  if (!service) {
    report.steps.push_back({"backup", false, "no service key " + key});
    return report;
  }
  report.steps.push_back(backup(target, key, backupFile));
  // Nothing is edited when the export failed.
  if (!report.backedUp()) return report;

  report.steps.push_back(startType(target.registry(), key, actions));
  if (actions.terminate) report.steps.push_back(notRunning("terminate"));
  if (actions.stop) report.steps.push_back(notRunning("stop"));
  // The file comes from the service's image path as resolved by scan::serviceFileName.
  const std::string fileName = scan::serviceFileName(target, service->imagePath);
  // Rename runs before delete, so with both actions the second deletion path catches the renamed
  // file.
  if (actions.renameFile) report.steps.push_back(renameFile(target, fileName));
  if (actions.deleteFile) report.steps.push_back(deleteFiles(removal, fileName));
  // The warning is filled only on the path where the backup succeeded.
  report.warning = fillIn(config::Message("WarningServices"), {service->displayName, service->keyName});
  return report;
}

}  // namespace kv::fix
