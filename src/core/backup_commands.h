// The recovery list without a window, for rescue work from a shell:
// "/listbackups" prints every backup, "/restorebackups" and "/purgebackups"
// act on the backups named by "--backup=NAME" (an archive name, "all", or
// "old" for those older than the "RecoveryAged" days).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/session.h"

namespace kv::core {

enum class BackupCommand { List, Restore, Purge };

// The one recovery switch given; nullopt for none. Throws CommandLineError
// when several are given, or when restore or purge names no backup.
std::optional<BackupCommand> backupCommandFrom(const CommandLine& commandLine, const HostOptions& options);

// Runs the command over the session's recovery folder. One line per backup
// on `out`: archive, date, kind, product, description and location,
// tab-separated, "old" appended for old ones; damaged archives follow with
// their reason. Returns the exit code: a name that is no backup is a usage
// error; any restore or purge that failed makes the run fail, each with its
// reason on `err`, and keeps its archive. A restore also fails for each
// damaged archive it was asked for ("all" asks for every one), named on
// `err` with its reason; files it kept aside are named on `out`.
int runBackupCommand(Session& s, BackupCommand command, const std::vector<std::string>& names, std::ostream& out,
                     std::ostream& err);

}  // namespace kv::core
