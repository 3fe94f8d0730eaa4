// The yardstick: how long reglookup takes to print every key and value of
// the same hives.
#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

namespace kv::bench {

// Runs "reglookup HIVE" for each hive in turn, output discarded, and returns
// the wall time of all runs. Throws when reglookup cannot be started or a run
// fails.
std::chrono::steady_clock::duration timeReglookupDump(const std::vector<std::filesystem::path>& hives);

}  // namespace kv::bench
