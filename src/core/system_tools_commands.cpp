#include "core/system_tools_commands.h"

#include <array>
#include <exception>

#include "core/exit_codes.h"
#include "platform/durable_file.h"
#include "tools/list_export.h"

namespace kv::core {
namespace {

constexpr std::array kCommandSwitches{
    CommandSwitch<ToolCommand>{"systemreport", ToolCommand::SystemReport},
    CommandSwitch<ToolCommand>{"startuplist", ToolCommand::StartupList},
    CommandSwitch<ToolCommand>{"winsocklist", ToolCommand::WinsockList},
};

std::vector<std::string> linesOf(ToolCommand command, tools::TargetFiles& files) {
  tools::TStartupList startup(files);
  tools::TLSPList winsock(files, nullptr);
  // The report never invents entries for places that are not there.
  startup.StoreEmptyData = false;
  switch (command) {
    case ToolCommand::StartupList:
      startup.Refresh(tools::AllStartupLocations());
      return tools::StartupListRows(startup);
    case ToolCommand::WinsockList:
      winsock.Refresh();
      return tools::WinsockListRows(winsock, files);
    case ToolCommand::SystemReport:
      startup.Refresh(tools::AllStartupLocations());
      winsock.Refresh();
      return tools::SystemReportLines(files, {&startup, &winsock}, true);
  }
  return {};
}

}  // namespace

std::optional<ToolCommand> toolCommandFrom(const CommandLine& commandLine) {
  return oneSwitchOf(commandLine, kCommandSwitches, "give only one of /systemreport, /startuplist and /winsocklist");
}

int runToolCommand(Session& s, ToolCommand command, const HostOptions& options, std::ostream& out,
                   std::ostream& err) {
  tools::TargetFiles files(*s.target);
  std::string text;
  for (const std::string& line : linesOf(command, files)) text += line + "\n";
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
