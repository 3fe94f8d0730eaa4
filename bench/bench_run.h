// What every benchmark program shares: its arguments ("--keep", "--help")
// and a temporary work folder that holds what it generates.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::bench {

// Runs `run` in a new folder below TMPDIR (or the system's temporary folder)
// named after `name`, and removes the folder afterwards unless "--keep" was
// given. Prints `usage` and a line on "--keep" for "--help". Returns the program's exit code.
int runInWorkFolder(int argc, char** argv, std::string_view name, std::string_view usage,
                    const std::function<int(const std::filesystem::path&)>& run);

// Prints each problem of a scan; 0 when there was none and `complete` (every
// rule evaluated as the benchmark expects) holds, else 1 with a line saying
// so.
int scanExitCode(std::string_view name, const std::vector<std::string>& problems, bool complete);

// The peak resident memory of this process, in MiB.
double peakRssMiB();

}  // namespace kv::bench
