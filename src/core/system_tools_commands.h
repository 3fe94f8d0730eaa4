// The system tools without a window, for rescue work from a shell:
// "/systemreport" writes the system report (the startup entries, browser
// helper objects, ActiveX controls and Winsock providers with size and MD5
// of every file they name), "/startuplist", "/bholist", "/activexlist" and
// "/winsocklist" a tab-separated export of one list, "/hostslist" the
// host=address entries of the target's hosts file, "/internalscheck" what
// the internals check finds (five lines per entry, the list's own
// exclusions left out); each to "--out=FILE", or to standard output
// without it.
#pragma once

#include <optional>
#include <ostream>

#include "core/command_line.h"
#include "core/session.h"

namespace kv::core {

enum class ToolCommand { SystemReport, StartupList, WinsockList, BhoList, ActiveXList, HostsList, InternalsCheck };

// The one tool switch given; nullopt for none. Throws CommandLineError when
// several are given.
std::optional<ToolCommand> toolCommandFrom(const CommandLine& commandLine);

// Builds what was asked for over the session's target and writes it.
// Returns the exit code: clean when written; failed, with the reason on
// `err`, when the file could not be written or the target's hosts file
// could not be read.
int runToolCommand(Session& s, ToolCommand command, const HostOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kv::core
