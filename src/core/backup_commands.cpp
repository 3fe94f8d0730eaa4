/*
 * Runs the headless backup commands: it works out which one of /listbackups, /restorebackups and
 * /purgebackups was given, then lists, restores or purges archives in the session's recovery
 * folder. runBackupCommand refreshes the backup manager first. For a restore or purge it resolves
 * the --backup names to list indexes with selectBackups and narrows them to one per archive. It
 * then applies each recovery, writing progress to `out` and failures to `err`. Damaged archives
 * are consulted only on a restore, where each one that was asked for counts as a failure.
 */
#include "core/backup_commands.h"

#include <algorithm>
#include <array>
#include <set>

#include "config/messages.h"
#include "core/exit_codes.h"
#include "core/recovery_list.h"
#include "core/session_operations.h"
#include "rules/ansi_case.h"

namespace kv::core {

namespace {

constexpr std::array kCommandSwitches{
    CommandSwitch<BackupCommand>{"listbackups", BackupCommand::List},
    CommandSwitch<BackupCommand>{"restorebackups", BackupCommand::Restore},
    CommandSwitch<BackupCommand>{"purgebackups", BackupCommand::Purge},
};

// Names are compared without regard to case, as selectBackups compares them with listed archives.
bool isDamaged(const std::vector<fix::DamagedBackup>& damaged, const std::string& name) {
  return std::any_of(damaged.begin(), damaged.end(),
                     [&](const fix::DamagedBackup& d) { return rules::equalsAnsiNoCase(name, d.BFile); });
}

// The indexes of the named backups, each once, in list order. A name is
// unknown unless it is "all", "old", a listed archive or one of `damaged`.
std::vector<std::size_t> selectBackups(const fix::TBackupList& list, const std::vector<fix::DamagedBackup>& damaged,
                                       const std::vector<std::string>& names, int agedDays, std::string& unknown) {
  // A set drops repeats when several names (for example "all" plus an archive's name) pick the
  // same entry, and it yields the indexes in ascending list order.
  std::set<std::size_t> chosen;
  const fix::BackupTime now = fix::LocalNow();
  for (const std::string& name : names) {
    bool found = false;
    for (std::size_t i = 0; i < list.Count(); ++i) {
      const fix::TBackupFile& item = list[i];
      // One name may match many entries: "all" matches every entry, and "old" matches each one
      // IsBackupOld finds older than agedDays.
      const bool wanted = name == "all" || (name == "old" && fix::IsBackupOld(item.Date2(), now, agedDays)) ||
                          rules::equalsAnsiNoCase(name, item.BFile);
      if (wanted) chosen.insert(i);
      found = found || wanted;
    }
    // Only the first unknown name is kept. "all" and "old" are never unknown, even over an empty
    // list, and a damaged archive's name counts as known.
    if (!found && name != "all" && name != "old" && !isDamaged(damaged, name) && unknown.empty()) unknown = name;
  }
  return {chosen.begin(), chosen.end()};
}

// The damaged archives `names` asks for: every one for "all", else those
// named. They cannot be restored, and "all" must not pass over them
// silently.
std::vector<const fix::DamagedBackup*> selectDamaged(const std::vector<fix::DamagedBackup>& damaged,
                                                     const std::vector<std::string>& names) {
  std::vector<const fix::DamagedBackup*> chosen;
  for (const fix::DamagedBackup& d : damaged)
    if (std::any_of(names.begin(), names.end(),
                    [&](const std::string& name) { return name == "all" || rules::equalsAnsiNoCase(name, d.BFile); }))
      chosen.push_back(&d);
  return chosen;
}

}  // namespace

std::optional<BackupCommand> backupCommandFrom(const CommandLine& commandLine, const HostOptions& options) {
  const std::optional<BackupCommand> command =
      oneSwitchOf(commandLine, kCommandSwitches, "give only one of /listbackups, /restorebackups and /purgebackups");
  // Listing needs no names; a restore or purge without any --backup is a usage error.
  if (command && *command != BackupCommand::List && options.backups.empty())
    throw CommandLineError("/restorebackups and /purgebackups need --backup=NAME (an archive, \"all\" or \"old\")");
  return command;
}

int runBackupCommand(Session& s, BackupCommand command, const std::vector<std::string>& names, std::ostream& out,
                     std::ostream& err) {
  fix::TBackupManager manager = openBackupManager(s);
  manager.Refresh();
  fix::TBackupList& list = manager.Backups();
  // The same age limit marks entries "old" in the listing and selects them for the name "old".
  const int agedDays = recoveryAgedDays(s);

  if (command == BackupCommand::List) {
    const fix::BackupTime now = fix::LocalNow();
    for (const fix::TBackupFile& item : list.Items()) {
      out << item.BFile << '\t' << item.Date << '\t' << fix::BackupTypeName(item.BackupType) << '\t' << item.Product
          << '\t' << item.Description << '\t' << backupLocation(item);
      if (fix::IsBackupOld(item.Date2(), now, agedDays)) out << "\told";
      out << '\n';
    }
    for (const fix::DamagedBackup& damaged : manager.Damaged())
      out << damaged.BFile << "\tdamaged: " << damaged.Reason << '\n';
    return kExitClean;
  }

  const bool restore = command == BackupCommand::Restore;
  // Only a restore reports damaged archives; a purge knows listed ones.
  const std::vector<fix::DamagedBackup> damaged = restore ? manager.Damaged() : std::vector<fix::DamagedBackup>{};
  std::string unknown;
  const std::vector<std::size_t> chosen = onePerArchive(list, selectBackups(list, damaged, names, agedDays, unknown));
  // An unknown name ends the run with a usage error before anything is restored or purged, even
  // when other names matched.
  if (!unknown.empty()) {
    err << "tarvexkv: no backup named " << unknown << " in " << manager.BackupFolder().string() << "\n";
    return kExitUsage;
  }
  int failed = 0;
  for (const std::size_t index : chosen) {
    const std::string name = list[index].BFile;
    const fix::RecoveryOutcome outcome =
        applyRecovery(s, list, index, restore ? RecoveryAction::Restore : RecoveryAction::Purge);
    if (outcome.ok()) {
      out << (restore ? "restored " : "purged ") << name << '\n';
    } else {
      ++failed;
      err << "tarvexkv: " << name << " kept: " << outcome.failure << "\n";
    }
    // The recovery's notes are printed whether it succeeded or failed.
    for (const std::string& note : outcome.notes) out << name << ": " << note << '\n';
  }
  // For a purge `damaged` is empty, so this loop adds no failures.
  for (const fix::DamagedBackup* archive : selectDamaged(damaged, names)) {
    ++failed;
    err << "tarvexkv: " << archive->BFile << " is damaged and cannot be restored: " << archive->Reason << "\n";
  }
  // The rescan hint follows any restore attempt, even when every one failed.
  if (restore && !chosen.empty()) out << config::Message("ScanRescanNeeded") << "\n";
  // For example, two restores where one fails give kExitFailed; only a run with no failure at all
  // gives kExitClean.
  return failed == 0 ? kExitClean : kExitFailed;
}

}  // namespace kv::core
