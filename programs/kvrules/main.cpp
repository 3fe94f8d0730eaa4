// kvrules: pack, dump and check rule files and list files.
#include <array>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "commands.h"

namespace {

// Printed on --help and, after the message, on every usage error.
constexpr const char* kUsage =
    "usage:\n"
    "  kvrules pack --form=plain|scrambled|lines|enciphered [--checksum] IN OUT\n"
    "  kvrules pack-list IN OUT\n"
    "  kvrules dump FILE\n"
    "  kvrules check FILE\n"
    "  kvrules kinds\n"
    "  kvrules keygen PRIVATE.pem PUBLIC.pem\n"
    "  kvrules publish --key=PRIVATE.pem [--date=yyyy-mm-dd] IN_DIR OUT_DIR\n"
    "\n"
    "pack writes the plain rule text IN as a rule file in the chosen form: scrambled and\n"
    "lines encode each rule line (\"##\" or \"#%\"), enciphered compresses and enciphers the\n"
    "whole text. --checksum sets the header's checksum entry to the text's checksum.\n"
    "pack-list enciphers IN as a list file (.tvs). dump prints the decoded lines of a rule\n"
    "or list file (a .tvs name is read as a list file). check prints every rule line as\n"
    "rule ID, product, kind after the build checks and fields, separated by tabs, and the\n"
    "lines that would go to \"Include errors.log\" on standard error; it fails when a rule\n"
    "has an unknown kind or too few fields. dump and check fail with one line naming what\n"
    "is wrong when the file cannot be read whole (damaged, cut short, a checksum that does\n"
    "not match, or no file at all). kinds prints the table of rule kinds.\n"
    "keygen makes the Ed25519 key pair that signs updates: the private key (mode 0600, never\n"
    "overwritten) stays with the maintainer, the public one goes beside the program as\n"
    "KVUpdate.pub. publish checks that every rule and list file of IN_DIR loads, packs them into\n"
    "OUT_DIR/includes.zip and writes OUT_DIR/index.ini (release date, today when not given; size;\n"
    "SHA-256) with its signature index.ini.sig: OUT_DIR is ready for any static web server.\n";

// Pairs a command word with its handler; kCommands is searched in order and the first matching
// name runs.
struct Command {
  std::string_view name;
  int (*run)(const kvrules::Args&);
};

constexpr std::array<Command, 7> kCommands = {{
    {"pack", kvrules::packCommand},
    {"pack-list", kvrules::packListCommand},
    {"dump", kvrules::dumpCommand},
    {"check", kvrules::checkCommand},
    {"kinds", kvrules::kindsCommand},
    {"keygen", kvrules::keygenCommand},
    {"publish", kvrules::publishCommand},
}};

}  // namespace

// Arguments are sorted without knowing the command: any "--" argument is an option, the first
// other one is the command and the rest are positional, and each command checks its own options
// and counts. E.g. "pack --form=plain a b" gives command pack, options {--form=plain} and
// positional {a, b}.
int main(int argc, char** argv) {
  kvrules::Args args;
  std::string_view command;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // -h and --help win wherever they appear, even after an unknown command.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // An option may come before the command: "--checksum pack IN OUT" still runs pack.
    if (arg.starts_with("--"))
      args.options.emplace_back(arg);
    else if (command.empty())
      command = arg;
    else
      args.positional.emplace_back(arg);
  }
  try {
    for (const Command& c : kCommands)
      if (c.name == command) return c.run(args);
    // No command and an unknown command are both usage errors: exit 2 with the usage printed,
    // while other errors exit 1 with one line.
    throw kvrules::UsageError(command.empty() ? "no command given"
                                              : "unknown command " + std::string(command));
  } catch (const kvrules::UsageError& e) {
    std::cerr << "kvrules: " << e.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "kvrules: " << e.what() << "\n";
    return 1;
  }
}
