// The yardsticks: how long a hive tool (reglookup, hivexml) takes to print
// every key and value of the same hives.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::bench {

// Runs "PROGRAM HIVE" for each hive in turn, output discarded, and returns
// the wall time of all runs. Throws when the program cannot be started or a
// run fails.
std::chrono::steady_clock::duration timeHiveDump(const std::string& program,
                                                 const std::vector<std::filesystem::path>& hives);

}  // namespace kv::bench
