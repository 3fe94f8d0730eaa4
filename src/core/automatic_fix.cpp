#include "core/automatic_fix.h"

#include "config/tweaks.h"
#include "fix/fix_manager.h"
#include "fix/recover_manager.h"

namespace kv::core {

void setUpFixManager(Session& s) {
  s.fixManager = std::make_unique<fix::TFixManager>(fix::RemovalTarget{*s.target, s.tools.get()});
  s.fixManager->SetDataFolder(s.folders.data);
  s.fixManager->SetProgramFolder(s.programFolder);
  s.fixManager->SetRecoveryFolder(s.folders.data / kRecoveryFolder);
  s.fixManager->RecoverManager().SetPassword(
      s.config->ReadStringDefault("", "BackupPassword", fix::kDefaultBackupPassword));
}

void checkAllFixable(scan::ResultsTree& tree) {
  for (const scan::ResultsTree::NodeId id : tree.topLevel())
    if (tree.node(id).hasCheckBox) tree.SetChecked(id, true);
}

fix::FixRunReport fixCheckedItems(Session& s) {
  fix::FixRunSettings settings = fix::FixRunSettings::Read(s.settings, s.mode.AutoFix, s.mode.TaskbarHide);
  settings.dataFolder = s.folders.data;
  settings.hiveCopies = s.target->hiveCopies();
  settings.serviceBackups = s.folders.data / kBackupsFolder;
  settings.createHostsBackups =
      config::TTweaks(*s.productKey, s.executable.filename().string()).TweakBool("CreateHostsBackups", true);
  s.fixManager->SetKeepLists(s.exclusions[rules::ExclusionFile::FileExt], s.exclusions[rules::ExclusionFile::Links]);
  const fix::FixQuestion ask = [&s](std::string_view key) {
    return s.asker->ask(messageQuestion(std::string(key), Buttons::YesNo, Answer::Yes)) == Answer::Yes;
  };
  return s.fixManager->RunFix(s.scanThread->Results(), s.resultsTree, settings, ask, s.statistics.get());
}

void runAutomaticFix(Session& s) {
  if (!s.mode.OnlySpyware) checkAllFixable(s.resultsTree);
  if (s.scanThread->acceptedCount() == 0) return;
  s.lastFix = fixCheckedItems(s);
  s.rescanAfterFix = s.settings.ReadSetting("Automation\\ProgramStart\\RerunAfterFix", false);
}

}  // namespace kv::core
