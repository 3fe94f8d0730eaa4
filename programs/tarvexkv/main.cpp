// The program: headless with /taskbarhide; the window comes with the GUI.
#include <iostream>

#include "core/program_start.h"

int main(int argc, char** argv) {
  return kv::core::runProgram(kv::core::CommandLine::fromMain(argc, argv), kv::core::hostEnvironment(), std::cout,
                              std::cerr);
}
