// The commands of kvrules, one file each.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvrules {

// A wrong command line; main prints it with the usage.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Args {
  std::vector<std::string> options;  // "--name=value" and "--flag", in order
  std::vector<std::string> positional;
};

int packCommand(const Args& args);
int packListCommand(const Args& args);
int dumpCommand(const Args& args);
int checkCommand(const Args& args);
int kindsCommand(const Args& args);
int keygenCommand(const Args& args);
int publishCommand(const Args& args);

// Shared helpers.
// Rule text is 8-bit Windows-1252; the terminal wants UTF-8.
std::string forDisplay(const std::string& text);
void expectPositional(const Args& args, std::size_t count);
// The one file the command works on; it must be there.
std::filesystem::path singleExistingFile(const Args& args);

}  // namespace kvrules
