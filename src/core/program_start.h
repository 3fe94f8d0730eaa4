// The life of the process without its window: single instance, target, data
// folder, settings, run mode, rule files, the first-run rule and the product
// key's start values. The program's main() is this call, given the window.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "core/command_line.h"
#include "core/exit_codes.h"
#include "core/session_operations.h"

namespace kv::core {

// This process's own executable, program folder and host defaults.
ProgramEnvironment hostEnvironment();

// The window, which the core does not know: whether one can be shown here
// (empty, or why not), and the windowed run: it opens the session through
// `open` (showing its loading window meanwhile), runs the window, saves
// what closing saves and returns the exit code.
using SessionOpener = std::function<std::unique_ptr<Session>()>;
struct WindowProgram {
  std::function<std::string()> unavailable;
  std::function<int(const SessionOpener& open, const CommandLine& commandLine, std::ostream& err)> run;
};

// Without /taskbarhide (and without a backup command) the run opens
// `window`; a null `window` or one that cannot be shown ends the run with
// kExitNoWindow and the reason.
int runProgram(const CommandLine& commandLine, const ProgramEnvironment& environment, std::ostream& out,
               std::ostream& err, const WindowProgram* window = nullptr);

}  // namespace kv::core
