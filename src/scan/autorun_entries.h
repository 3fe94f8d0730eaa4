// The autorun entries of the target, read once per scan: every value of the
// Run, RunServices, RunOnce and RunServiceOnce keys of every user hive and
// of every installation in both views.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/registry_locations.h"
#include "scan/scan_context.h"

namespace kv::scan {

struct AutorunEntry {
  RegistryLocation key;
  std::string valueName;
  std::string data;
};

// String values only: other data names no program.
std::vector<AutorunEntry> readAutorunEntries(const ScanContext& scan);

// The program an entry starts: the data when it names an existing file;
// for "RUNDLL32" the text between the first blank and the first comma; the
// quoted part; the part up to "EXE" before a blank; the part up to ".EXE";
// else the data as it stands.
std::string autorunProgramPath(std::string_view data, const std::function<bool(std::string_view)>& fileExists);

}  // namespace kv::scan
