/*
 * Ties the session to its rule folder and to the external updater. Every rule location comes from
 * installedRulesRoot over the program and data folders. The updater gets the run mode's
 * auto-update, auto-close and hidden flags, and is either started detached or waited for up to
 * kUpdaterWaitLimit.
 */
#include "core/rule_updates.h"

#include "core/session_operations.h"
#include "update/detection_date.h"
#include "update/installed_rules.h"
#include "update/update_error.h"
#include "update/updater_handover.h"

namespace kv::core {
namespace {

update::UpdaterFlags updaterFlags(const Session& s) {
  const TRunMode& mode = runMode(s);
  return {.autoUpdate = mode.AutoUpdate, .autoClose = mode.AutoClose, .taskbarHide = mode.TaskbarHide};
}

}  // namespace

std::filesystem::path rulesFolder(const Session& s) {
  return update::installedRulesRoot(s.programFolder, s.folders.data) / update::kRulesFolder;
}

bool rulesUpdatedInDataFolder(const Session& s) {
  // True when the chosen root is the data folder itself rather than the program folder.
  return update::installedRulesRoot(s.programFolder, s.folders.data) == s.folders.data;
}

std::string detectionDateText(const Session& s) {
  return update::detectionDateText(
      update::detectionDates(update::installedRulesRoot(s.programFolder, s.folders.data)));
}

bool startUpdater(const Session& s) {
  return update::startDetached(update::updaterCommand(s.programFolder, s.folders.data, updaterFlags(s)),
                               s.programFolder);
}

void runUnattendedUpdate(Session& s, std::ostream& out, std::ostream& err) {
  const auto command = update::updaterCommand(s.programFolder, s.folders.data, updaterFlags(s));
  const auto status = update::runAndWait(command, s.programFolder, update::kUpdaterWaitLimit);
  // An empty status means the run did not complete, so the rules are left as they are.
  if (!status) {
    err << "tarvexkv: the updater " << command.front() << " could not be run to its end\n";
    return;
  }
  // Any other status, failure included, returns silently with the rules as loaded.
  if (*status != update::kUpdateInstalled) return;
  // The reload happens before returning, so a scan started next reads the new rules.
  reloadRuleFiles(s);
  out << "The new rules are loaded.\n";
}

}  // namespace kv::core
