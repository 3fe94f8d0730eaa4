/*
 * Sets up TFixManager's folders and runs single fix steps. Each step is a check, an optional
 * backup, the change and a finish that sets the item's status. Failures are collected in
 * problems_, restart deletions in scheduled_, and changed hives and written archives are kept per
 * item pointer. discardBackup uses those archives to drop a backup whose change never happened.
 */
#include "fix/fix_manager.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "fix/forced_deletion.h"
#include "fix/registry_backup.h"
#include "platform/file_ops.h"
#include "platform/registry.h"

namespace kv::fix {

// The recover manager is built on the same target the removals act on.
TFixManager::TFixManager(RemovalTarget removal) : removal_(removal), FRecoverManager(removal.target) {}

void TFixManager::SetDataFolder(const std::filesystem::path& folder) {
  FDataFolder = folder;
  FBackupsFolder = folder / "Backups";
  FRecoverManager.SetDataFolder(folder);
}

void TFixManager::SetProgramFolder(const std::filesystem::path& folder) {
  FProgramFolder = folder;
  FRecoverManager.SetProgramFolder(folder);
}

void TFixManager::SetRecoveryFolder(const std::filesystem::path& folder) {
  FRecoveryFolder = folder;
  FRecoverManager.SetRecoveryFolder(folder);
}

void TFixManager::SetKeepLists(std::vector<std::string> extensions, std::vector<std::string> links) {
  FKeepExtensions = std::move(extensions);
  FKeepLinks = std::move(links);
}

// Each returns what was collected and leaves the list empty for the next call.
std::vector<std::string> TFixManager::TakeProblems() { return std::exchange(problems_, {}); }
std::vector<std::string> TFixManager::TakeScheduled() { return std::exchange(scheduled_, {}); }

// Items are found by address, so results must stay where they are for the whole run.
std::shared_ptr<platform::HiveFile> TFixManager::HiveOf(const scan::TMyScanResult& item) const {
  for (const auto& [changed, hive] : changedHives_)
    if (changed == &item) return hive;
  return nullptr;
}

// A null item and any other main type return false, as the header promises.
bool TFixManager::FixItem(scan::TMyScanResult* item, bool makeBackup, bool shred) {
  if (!item) return false;
  switch (item->FMainType) {
    case scan::mtTarvex:
      return FixThreatItem(*item, makeBackup);
    case scan::mtUsageTracking:
      return FixTrackItem(*item, makeBackup, shred);
    default:
      return false;
  }
}

bool TFixManager::runStep(scan::TMyScanResult& item, const Step& step, bool makeBackup) {
  // A step without a check always goes ahead.
  const Readiness ready = step.check ? (this->*step.check)(item) : Readiness::go();
  // A passed-over item keeps its status; it counts as a failure only if an earlier error remains
  // on it.
  if (ready.kind == Readiness::Kind::PassOver) return item.FStatus != scan::srsError;
  if (ready.kind == Readiness::Kind::Refuse) return fail(item, ready.why);
  // The backup runs before the change; when it fails, the item is already failed and nothing is
  // changed.
  if (step.backup && !backup(item, *step.backup, makeBackup)) return false;
  return finish(item, (this->*step.change)(item));
}

Readiness TFixManager::passOver(scan::TMyScanResult&) { return Readiness::passOver(); }

bool TFixManager::finish(scan::TMyScanResult& item, const StepOutcome& outcome) {
  if (!outcome.ok) {
    // When the change left the item untouched, its archive is deleted, since it would only restore
    // what is still there.
    if (outcome.untouched) discardBackup(item);
    return fail(item, outcome.problem);
  }
  // A done item leaves the selection and cannot be checked again.
  item.FStatus = scan::srsDone;
  item.FChecked = false;
  item.checkable = false;
  return true;
}

bool TFixManager::fail(scan::TMyScanResult& item, const std::string& why) {
  item.FStatus = scan::srsError;
  // Problems read "product: display name: reason".
  problems_.push_back(item.FProduct + ": " + item.DisplayName() + ": " + why);
  return false;
}

bool TFixManager::backup(scan::TMyScanResult& item, TBackupKind kind, bool wanted) {
  // Without a wanted backup, the change goes ahead unguarded.
  if (!wanted) return true;
  // The hive's write refusal is checked first, so no archive is written for a change that could
  // not happen.
  if (kind == TBackupKind::Registry)
    if (const std::string refusal = WriteRefusalOfResult(removal_.target.registry(), item); !refusal.empty())
      return fail(item, "not changed: " + refusal);
  const BackupOutcome outcome = FRecoverManager.BackupResult(kind, item);
  // Nothing may be lost: without the backup the item stays as it is.
  if (!outcome.ok() && !outcome.sourceMissing) return fail(item, "not changed, as its backup failed: " + outcome.failure);
  // Only an archive actually written is remembered for discardBackup.
  if (!outcome.archive.empty()) archives_.emplace_back(&item, outcome.archive);
  return true;
}

void TFixManager::discardBackup(const scan::TMyScanResult& item) {
  // Only the first archive recorded for the item is removed.
  const auto kept = std::find_if(archives_.begin(), archives_.end(), [&](const auto& a) { return a.first == &item; });
  if (kept == archives_.end()) return;
  std::error_code error;
  // A failed delete is noted as a problem, but the archive's record is dropped either way.
  std::filesystem::remove(kept->second, error);
  if (error) problems_.push_back("cannot delete the backup " + kept->second.string() + ": " + error.message());
  archives_.erase(kept);
}

void TFixManager::noteHive(const scan::TMyScanResult& item, platform::RegRoot root, const std::string& key,
                           platform::RegView view) {
  // Only the first hive noted for an item is kept.
  if (HiveOf(item)) return;
  // A key about to be created lies in the hive of its nearest existing parent.
  platform::KeyPath path = platform::splitKeyPath(key);
  // E.g. key "Software\A\B" where only "Software" exists: "Software\A\B" and "Software\A" are not
  // found, "Software" is, and its hive is noted. If not even the root is found, nothing is noted.
  for (;;) {
    if (const auto at = removal_.target.registry().locate(root, platform::joinKeyPath(path), view)) {
      changedHives_.emplace_back(&item, at->hive);
      return;
    }
    if (path.empty()) return;
    path.pop_back();
  }
}

StepOutcome TFixManager::deleteFile(const std::string& path) {
  const DeletionOutcome outcome = DeleteFileForced(removal_, path);
  // A restart-scheduled path is remembered for TakeScheduled.
  if (outcome.result == DeletionResult::ScheduledAtRestart) scheduled_.push_back(outcome.scheduledPath);
  if (outcome.done()) return StepOutcome::done();
  std::string why;
  // All failure messages are joined with "; ".
  for (const auto& failure : outcome.failures) why += (why.empty() ? "" : "; ") + failure.message();
  // Still there under its name: neither deleted nor renamed.
  const platform::FileOps files(removal_.target.drives());
  // A file still there under its path is reported as refused; one gone from it without a done
  // outcome is a failure.
  if (files.state(path) == platform::PathState::Exists) return StepOutcome::refused(why);
  return StepOutcome::failed(why);
}

std::string TFixManager::solveEnv(const std::string& text) const {
  // Without tools, the text comes back unchanged.
  return removal_.tools ? removal_.tools->SolveEnv(text) : text;
}

}  // namespace kv::fix
