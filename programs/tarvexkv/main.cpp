// The program: the main window, or headless with /taskbarhide.
#include <iostream>

#include "core/program_start.h"
#include "ui/window_program.h"

int main(int argc, char** argv) {
  const kv::core::WindowProgram window = kv::ui::windowProgram(argc, argv);
  return kv::core::runProgram(kv::core::CommandLine::fromMain(argc, argv), kv::core::hostEnvironment(), std::cout,
                              std::cerr, &window);
}
