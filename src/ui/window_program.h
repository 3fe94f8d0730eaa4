// The windowed run of the program: the application object, the loading
// window, the main window and its event loop.
#pragma once

#include "core/program_start.h"

namespace kv::ui {

// `argc` and `argv` stay alive for the whole run (Qt keeps them).
core::WindowProgram windowProgram(int& argc, char** argv);

// Why no window can be shown here; empty when one can.
std::string displayUnavailable();

}  // namespace kv::ui
