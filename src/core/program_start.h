// The life of the process without its window: single instance, target, data
// folder, settings, run mode, rule files, the first-run rule and the product
// key's start values. The program's main() is this call.
#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "core/command_line.h"
#include "core/exit_codes.h"

namespace kv::core {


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
