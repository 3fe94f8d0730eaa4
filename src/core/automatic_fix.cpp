/*
 * Sets up the session's fix manager and runs fixes over the scan's checked results.
 * setUpFixManager must run first, because fixCheckedItems and runAutomaticFix call through
 * s.fixManager. A fix run first asks the target whether its volume refuses writes; if it does, the
 * checked items are only counted as failed. Otherwise the run settings are gathered from the
 * session and handed to the manager, with the results, the tree and a callback that asks on the
 * main thread.
 */
#include "core/automatic_fix.h"

#include "config/tweaks.h"
#include "core/session_operations.h"
#include "fix/fix_manager.h"
#include "fix/recover_manager.h"

namespace kv::core {

void setUpFixManager(Session& s) {
  s.fixManager = std::make_unique<fix::TFixManager>(fix::RemovalTarget{*s.target, s.tools.get()});
  s.fixManager->SetDataFolder(s.folders.data);
  s.fixManager->SetProgramFolder(s.programFolder);
  s.fixManager->SetRecoveryFolder(s.folders.data / kRecoveryFolder);
  // The backup password is read with an empty section name and falls back to the default when
  // unset.
  s.fixManager->RecoverManager().SetPassword(
      s.config->ReadStringDefault("", "BackupPassword", fix::kDefaultBackupPassword));
}

void checkAllFixable(scan::ResultsTree& tree) {
  for (const scan::ResultsTree::NodeId id : tree.topLevel())
    if (tree.node(id).hasCheckBox) tree.SetChecked(id, true);
}

// A volume that must not be written takes no fix at all, rather than one
// refusal per item.
fix::FixRunReport refusedForTheVolume(Session& s) {
  fix::FixRunReport report;
  // Check marks are copied from the tree to the items first, so the count below sees the user's
  // latest choices.
  s.resultsTree.SyncCheckedToItems();
  const scan::TMyScanResultsList& results = s.scanThread->Results();
  for (int i = 0; i < results.Count(); ++i) report.failed += results.Items(i).FChecked ? 1 : 0;
  // With nothing checked the report stays empty and carries no refusal message.
  if (report.failed == 0) return report;
  report.problems.push_back(s.target->volumeRefusal());
  report.finalMessage = s.target->volumeRefusal();
  return report;
}

fix::FixRunReport fixCheckedItems(Session& s, const fix::FixProgress& progress) {
  if (!s.target->volumeRefusal().empty()) return refusedForTheVolume(s);
  fix::FixRunSettings settings = fix::FixRunSettings::Read(s.settings, s.mode.AutoFix, s.mode.TaskbarHide);
  settings.dataFolder = s.folders.data;
  settings.hiveCopies = s.target->hiveCopies();
  settings.serviceBackups = s.folders.data / kBackupsFolder;
  settings.cookieExclusions = s.exclusions[rules::ExclusionFile::Cookies];
  settings.createHostsBackups =
      config::TTweaks(*s.productKey, s.executable.filename().string()).TweakBool("CreateHostsBackups", true);
  s.fixManager->SetKeepLists(s.exclusions[rules::ExclusionFile::FileExt], s.exclusions[rules::ExclusionFile::Links]);
  // A fix on a worker thread asks on the main thread.
  const fix::FixQuestion ask = [&s](std::string_view key) {
    Answer answer = Answer::Yes;
    s.calls.run([&] { answer = s.asker->ask(messageQuestion(std::string(key), Buttons::YesNo, Answer::Yes)); });
    return answer == Answer::Yes;
  };
  return s.fixManager->RunFix(s.scanThread->Results(), s.resultsTree, settings, ask, s.statistics.get(), progress);
}

void runAutomaticFix(Session& s) {
  // With /onlyspyware the check marks stay as the scan left them.
  if (!s.mode.OnlySpyware) checkAllFixable(s.resultsTree);
  // A scan that accepted nothing skips the fix, so lastFix and rescanAfterFix keep their earlier
  // values.
  if (s.scanThread->acceptedCount() == 0) return;
  s.lastFix = fixCheckedItems(s);
  s.rescanAfterFix = s.settings.ReadSetting("Automation\\ProgramStart\\RerunAfterFix", false);
}

}  // namespace kv::core
