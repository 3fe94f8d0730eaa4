// Runs another program as a child (no shell) and measures it: the wall time
// from start to exit and the child's own peak resident memory.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::bench {

// posix_spawn runs the child in this process's memory until it execs, and the
// kernel's peak for the child starts from that memory's peak: the figure is
// the child's own only while it is above this process's peak at the spawn.
struct ChildFigures {
  std::chrono::steady_clock::duration wall{};
  double peakRssMiB = 0;     // the child's ru_maxrss
  bool peakIsChilds = true;  // false when this process's peak may have set it
};

// Runs `args` (args[0] looked up on PATH when it has no slash) with its
// standard output written to `output` (created or truncated) and its standard
// error left on ours. Throws when it cannot start or does not exit with 0.
ChildFigures runChild(std::vector<std::string> args, const std::filesystem::path& output = "/dev/null");

}  // namespace kv::bench
