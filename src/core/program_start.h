// The life of the process without its window: single instance, target, data
// folder, settings, run mode, rule files, the first-run rule and the product
// key's start values. The program's main() is this call.
#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "core/command_line.h"

namespace kv::core {

// Exit codes of the program.
inline constexpr int kExitClean = 0;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailed = 3;
inline constexpr int kExitNoWindow = 4;

struct ProgramEnvironment {
  std::filesystem::path executable;
  std::filesystem::path programFolder;
  std::vector<std::filesystem::path> defaultDataFolders;
  std::vector<std::filesystem::path> mountRoots;
};

// This process's own executable, program folder and host defaults.
ProgramEnvironment hostEnvironment();

int runProgram(const CommandLine& commandLine, const ProgramEnvironment& environment, std::ostream& out,
               std::ostream& err);

}  // namespace kv::core
