/*
 * Parses the argument list that CommandLine keeps. fromMain drops the program name. hasSwitch
 * looks for a switch written with a slash (or a dash, when allowed), compared without regard to
 * case. hostOptions walks every argument once, filling HostOptions from "--help", "--version" and
 * the "--name=value" options. Arguments it does not recognise are passed over. An empty value, or
 * a --drive the platform parser rejects, throws CommandLineError.
 */
#include "core/command_line.h"

#include <algorithm>

#include "platform/drive_map.h"
#include "rules/ansi_case.h"

namespace kv::core {
namespace {

// The value of "--name=value" when `arg` is that option.
std::optional<std::string_view> optionValue(std::string_view arg, std::string_view name) {
  // The argument must hold "--", the name and "=": "--out=" is 6 characters (name 3 + 3) and
  // passes with an empty value that requireValue then rejects. The size check also keeps
  // arg[name.size()] below in range.
  if (arg.size() < name.size() + 3 || !arg.starts_with("--")) return std::nullopt;
  arg.remove_prefix(2);
  if (!arg.starts_with(name) || arg[name.size()] != '=') return std::nullopt;
  return arg.substr(name.size() + 1);
}

std::string_view requireValue(std::string_view name, std::string_view value) {
  if (value.empty()) throw CommandLineError("--" + std::string(name) + " needs a value");
  return value;
}

}  // namespace

CommandLine CommandLine::fromMain(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return CommandLine(std::move(args));
}

bool CommandLine::hasSwitch(std::string_view name, SwitchPrefix prefix) const {
  return std::ranges::any_of(args_, [&](const std::string& arg) {
    // Exactly one prefix character plus the name: "/silent" matches "silent", while "/silentx" and
    // "//silent" do not.
    if (arg.size() != name.size() + 1) return false;
    const bool prefixOk = arg[0] == '/' || (prefix == SwitchPrefix::SlashOrDash && arg[0] == '-');
    return prefixOk && rules::equalsAnsiNoCase(std::string_view(arg).substr(1), name);
  });
}

HostOptions CommandLine::hostOptions() const {
  HostOptions options;
  for (const std::string& arg : args_) {
    if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (auto target = optionValue(arg, "target")) {
      // A later --target replaces an earlier one, and the same holds for --user, --data and --out;
      // --drive and --backup collect every occurrence instead.
      options.target = std::string(requireValue("target", *target));
    } else if (auto drive = optionValue(arg, "drive")) {
      auto mapped = platform::parseDriveOption(*drive);
      if (!mapped) throw CommandLineError("--drive=" + std::string(*drive) + ": expected a drive letter, ':' and a folder");
      options.drives.push_back(std::move(*mapped));
    } else if (auto user = optionValue(arg, "user")) {
      options.user = std::string(requireValue("user", *user));
    } else if (auto data = optionValue(arg, "data")) {
      options.data = std::filesystem::path(requireValue("data", *data));
    } else if (auto file = optionValue(arg, "out")) {
      options.out = std::filesystem::path(requireValue("out", *file));
    } else if (auto backup = optionValue(arg, "backup")) {
      options.backups.emplace_back(requireValue("backup", *backup));
    }
  }
  return options;
}

}  // namespace kv::core
