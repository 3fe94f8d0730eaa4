// The program's command line: switches written as "/name" (some also as
// "-name"), compared without regard to case with nothing after the name, and
// the options only the Linux build needs ("--target=PATH", "--drive=D:PATH",
// "--user=NAME", "--data=PATH") and "--backup=NAME", which names the backups
// the recovery switches act on, and "--out=FILE", where a headless list or
// report goes. Anything else is ignored.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/core_error.h"

namespace kv::core {

// Which leading characters a switch may be written with.
enum class SwitchPrefix { Slash, SlashOrDash };

// A Linux option that is given but unusable ("--drive=nonsense").
class CommandLineError : public CoreError {
 public:
  using CoreError::CoreError;
};

struct HostOptions {
  std::optional<std::string> target;  // a folder, or "demo"
  std::vector<std::pair<char, std::filesystem::path>> drives;
  std::string user;
  std::optional<std::filesystem::path> data;
  // Archive names, "all" or "old", in the order given.
  std::vector<std::string> backups;
  // Where a headless list or report goes ("--out=FILE"); standard output
  // when not given.
  std::optional<std::filesystem::path> out;
  bool help = false;
  bool version = false;
};

class CommandLine;

// A switch that asks for one command of a group ("/listbackups").
template <typename Command>
struct CommandSwitch {
  const char* name;
  Command command;
};

class CommandLine {
 public:
  // The arguments after the program name.
  explicit CommandLine(std::vector<std::string> args) : args_(std::move(args)) {}
  static CommandLine fromMain(int argc, const char* const* argv);

  bool hasSwitch(std::string_view name, SwitchPrefix prefix = SwitchPrefix::Slash) const;
  // Throws CommandLineError naming the option that cannot be used.
  HostOptions hostOptions() const;

  const std::vector<std::string>& args() const { return args_; }

 private:
  std::vector<std::string> args_;
};

// The command of the one switch of `table` the command line gives; nullopt
// for none. Throws CommandLineError(`several`) when it gives more than one.
template <typename Command, std::size_t N>
std::optional<Command> oneSwitchOf(const CommandLine& commandLine, const std::array<CommandSwitch<Command>, N>& table,
                                   const char* several) {
  std::optional<Command> command;
  for (const CommandSwitch<Command>& row : table) {
    if (!commandLine.hasSwitch(row.name)) continue;
    if (command) throw CommandLineError(several);
    command = row.command;
  }
  return command;
}

}  // namespace kv::core
