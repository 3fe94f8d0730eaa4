#include "core/system_tools_commands.h"

#include <array>
#include <exception>

#include "core/exit_codes.h"
#include "platform/durable_file.h"
#include "tools/list_export.h"
#include "tools/system_report.h"
#include "tools/tool_databases.h"

namespace kv::core {
namespace {

constexpr std::array kCommandSwitches{
    CommandSwitch<ToolCommand>{"systemreport", ToolCommand::SystemReport},
    CommandSwitch<ToolCommand>{"startuplist", ToolCommand::StartupList},
    CommandSwitch<ToolCommand>{"winsocklist", ToolCommand::WinsockList},
    CommandSwitch<ToolCommand>{"bholist", ToolCommand::BhoList},
    CommandSwitch<ToolCommand>{"activexlist", ToolCommand::ActiveXList},
};

std::vector<std::string> linesOf(ToolCommand command, tools::TargetFiles& files, const std::filesystem::path& programFolder,
                                 const tools::ToolDatabases& databases) {
  tools::TStartupList startup(files);
  tools::TLSPList winsock(files, &databases.providers);
  tools::TCLSIDManager helpers(files, &databases.classes);
  tools::TServiceList services(files);
  tools::TUninstallList uninstall(files);
  // The report never invents entries for places that are not there.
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
    case ToolCommand::SystemReport: {
      tools::ReportLists lists{startup, helpers, winsock, services, uninstall};
      return tools::ComposeSystemReport(files, lists, {programFolder, {}}, tools::ReportSections::Full());
    }
  }
  return {};
}

}  // namespace

std::optional<ToolCommand> toolCommandFrom(const CommandLine& commandLine) {
  return oneSwitchOf(commandLine, kCommandSwitches, "give only one of /systemreport, /startuplist, /winsocklist, /bholist and /activexlist");
}

int runToolCommand(Session& s, ToolCommand command, const HostOptions& options, std::ostream& out,
                   std::ostream& err) {
  tools::TargetFiles files(*s.target);
  const tools::ToolDatabases databases = tools::LoadToolDatabases(s.programFolder / "Includes");
  for (const std::string& problem : databases.problems) err << "tarvexkv: " << problem << "\n";
  std::string text;
  for (const std::string& line : linesOf(command, files, s.programFolder, databases)) text += line + "\n";
  if (!options.out) {
    out << text;
    return kExitClean;
  }
  try {
    platform::writeFileDurably(*options.out, text);
  } catch (const std::exception& e) {
    err << "tarvexkv: the list was not saved: " << e.what() << "\n";
    return kExitFailed;
  }
  return kExitClean;
}

}  // namespace kv::core
