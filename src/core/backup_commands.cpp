#include "core/backup_commands.h"

#include <algorithm>
#include <array>
#include <set>

#include "config/messages.h"
#include "core/exit_codes.h"
#include "core/recovery_list.h"
#include "rules/ansi_case.h"

namespace kv::core {

namespace {

struct CommandSwitch {
  const char* name;
  BackupCommand command;
};
constexpr std::array kCommandSwitches{
    CommandSwitch{"listbackups", BackupCommand::List},
    CommandSwitch{"restorebackups", BackupCommand::Restore},
    CommandSwitch{"purgebackups", BackupCommand::Purge},
};

// The indexes of the named backups, each once, in list order.
std::vector<std::size_t> selectBackups(const fix::TBackupList& list, const std::vector<std::string>& names,
                                       int agedDays, std::string& unknown) {
  std::set<std::size_t> chosen;
  const fix::BackupTime now = fix::LocalNow();
  for (const std::string& name : names) {
    bool found = false;
    for (std::size_t i = 0; i < list.Count(); ++i) {
      const fix::TBackupFile& item = list[i];
      const bool wanted = name == "all" || (name == "old" && fix::IsBackupOld(item.Date2(), now, agedDays)) ||
                          rules::equalsAnsiNoCase(name, item.BFile);
      if (wanted) chosen.insert(i);
      found = found || wanted || name == "old";
    }
    if (!found && unknown.empty()) unknown = name;
  }
  return {chosen.begin(), chosen.end()};
}

}  // namespace

std::optional<BackupCommand> backupCommandFrom(const CommandLine& commandLine, const HostOptions& options) {
  std::optional<BackupCommand> command;
  for (const CommandSwitch& row : kCommandSwitches) {
    if (!commandLine.hasSwitch(row.name)) continue;
    if (command) throw CommandLineError("give only one of /listbackups, /restorebackups and /purgebackups");
    command = row.command;
  }
  if (command && *command != BackupCommand::List && options.backups.empty())
    throw CommandLineError("/restorebackups and /purgebackups need --backup=NAME (an archive, \"all\" or \"old\")");
  return command;
}

int runBackupCommand(Session& s, BackupCommand command, const std::vector<std::string>& names, std::ostream& out,
                     std::ostream& err) {
  fix::TBackupManager manager = openBackupManager(s);
  manager.Refresh();
  fix::TBackupList& list = manager.Backups();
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

  std::string unknown;
  const std::vector<std::size_t> chosen = selectBackups(list, names, agedDays, unknown);
  if (!unknown.empty()) {
    err << "tarvexkv: no backup named " << unknown << " in " << manager.BackupFolder().string() << "\n";
    return kExitUsage;
  }
  int failed = 0;
  for (const std::size_t index : chosen) {
    const std::string name = list[index].BFile;
    const fix::RecoveryOutcome outcome = applyRecovery(
        s, list, index, command == BackupCommand::Restore ? RecoveryAction::Restore : RecoveryAction::Purge);
    if (outcome.ok()) {
      out << (command == BackupCommand::Restore ? "restored " : "purged ") << name << '\n';
    } else {
      ++failed;
      err << "tarvexkv: " << name << " kept: " << outcome.failure << "\n";
    }
  }
  if (command == BackupCommand::Restore && !chosen.empty())
    out << config::Message("ScanRescanNeeded") << "\n";
  return failed == 0 ? kExitClean : kExitFailed;
}

}  // namespace kv::core
