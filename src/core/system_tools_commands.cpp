/*
 * Maps the headless tool switches to ToolCommand values and produces the requested lines.
 * runToolCommand calls linesOf, which sends the system report to composeSystemReport and the hosts
 * list and internals check to their own builders. It loads the tool databases and routes the four
 * list exports through listRows. Problems collected beside the lines go to err, and the lines go
 * to standard output or to the --out file.
 */
#include "core/system_tools_commands.h"

#include <array>
#include <exception>

#include "core/exit_codes.h"
#include "core/system_report_compose.h"
#include "platform/durable_file.h"
#include "platform/error.h"
#include "core/internals_exclusions.h"
#include "tools/hosts_tool.h"
#include "tools/internals_check.h"
#include "tools/list_export.h"
#include "tools/tool_databases.h"

namespace kv::core {
namespace {

// Switch names without the slash, each tied to one command; toolCommandFrom rejects more than one.
constexpr std::array kCommandSwitches{
    CommandSwitch<ToolCommand>{"systemreport", ToolCommand::SystemReport},
    CommandSwitch<ToolCommand>{"startuplist", ToolCommand::StartupList},
    CommandSwitch<ToolCommand>{"winsocklist", ToolCommand::WinsockList},
    CommandSwitch<ToolCommand>{"bholist", ToolCommand::BhoList},
    CommandSwitch<ToolCommand>{"activexlist", ToolCommand::ActiveXList},
    CommandSwitch<ToolCommand>{"hostslist", ToolCommand::HostsList},
    CommandSwitch<ToolCommand>{"internalscheck", ToolCommand::InternalsCheck},
};

std::vector<std::string> listRows(ToolCommand command, tools::TargetFiles& files,
                                  const tools::ToolDatabases& databases) {
  // All three lists are constructed for every command, but only the one the command names is
  // refreshed.
  tools::TStartupList startup(files);
  tools::TLSPList winsock(files, &databases.providers);
  tools::TCLSIDManager helpers(files, &databases.classes);
  // The export never invents entries for places that are not there.
  startup.StoreEmptyData = false;
  switch (command) {
    case ToolCommand::StartupList:
      startup.Refresh(tools::AllStartupLocations());
      return tools::StartupListRows(startup);
    case ToolCommand::WinsockList:
      winsock.Refresh();
      return tools::WinsockListRows(winsock, files);
    case ToolCommand::BhoList:
      helpers.Refresh();
      return tools::BhoListRows(helpers.BHOs(), files);
    case ToolCommand::ActiveXList:
      helpers.Refresh();
      return tools::ActiveXListRows(helpers.DPFs(), files);
    // linesOf handles these three before it calls listRows, so they only fall through to an empty
    // result.
    case ToolCommand::SystemReport:
    case ToolCommand::HostsList:
    case ToolCommand::InternalsCheck: break;
  }
  return {};
}

// host=address for every host name the target's hosts file maps.
std::vector<std::string> hostsRows(const Session& s) {
  std::vector<std::string> rows;
  for (const auto& entry : tools::HostsTool(*s.target, {s.programFolder / "Includes"}).Entries())
    rows.push_back(entry.host + "=" + entry.address);
  return rows;
}

// What the internals check finds, with what it could not examine.
ComposedReport internalsLines(const Session& s) {
  tools::TargetFiles files(*s.target);
  tools::TSysInternals internals(files);
  ComposedReport composed;
  // Categories the check cannot examine are collected as captioned problems instead of stopping
  // the check; the callback holds composed by reference.
  internals.OnError = [&composed](tools::InternalsCategory category, const std::string& what) {
    composed.problems.push_back(tools::InternalsText(category).caption + ": " + what);
  };
  // Entries excluded for the session are dropped before the lines are formatted.
  composed.lines = tools::InternalsReportLines(WithoutExcludedInternals(s, internals.Check()));
  return composed;
}

// The lines asked for, with what kept a database from being read.
ComposedReport linesOf(Session& s, ToolCommand command) {
  if (command == ToolCommand::SystemReport) return composeSystemReport(s, tools::ReportSections::Full());
  if (command == ToolCommand::HostsList) return {hostsRows(s), {}};
  if (command == ToolCommand::InternalsCheck) return internalsLines(s);
  tools::ToolDatabases databases = tools::LoadToolDatabases(s.programFolder / "Includes");
  tools::TargetFiles files(*s.target);
  return {listRows(command, files, databases), std::move(databases.problems)};
}

}  // namespace

std::optional<ToolCommand> toolCommandFrom(const CommandLine& commandLine) {
  return oneSwitchOf(commandLine, kCommandSwitches, "give only one of /systemreport, /startuplist, /winsocklist, /bholist, /activexlist, /hostslist and /internalscheck");
}

int runToolCommand(Session& s, ToolCommand command, const HostOptions& options, std::ostream& out,
                   std::ostream& err) {
  ComposedReport composed;
  try {
    // A platform::Error while building fails the run before anything is written; other exceptions
    // pass to the caller.
    composed = linesOf(s, command);
  } catch (const platform::Error& e) {
    err << "tarvexkv: " << e.what() << "\n";
    return kExitFailed;
  }
  // Database and internals problems are reported but leave the exit code clean.
  for (const std::string& problem : composed.problems) err << "tarvexkv: " << problem << "\n";
  std::string text;
  for (const std::string& line : composed.lines) text += line + "\n";
  if (!options.out) {
    out << text;
    return kExitClean;
  }
  try {
    // Any exception from the file write is reported and turns the exit code to failed.
    platform::writeFileDurably(*options.out, text);
  } catch (const std::exception& e) {
    err << "tarvexkv: the list was not saved: " << e.what() << "\n";
    return kExitFailed;
  }
  return kExitClean;
}

}  // namespace kv::core
