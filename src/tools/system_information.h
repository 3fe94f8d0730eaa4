// The report's system information: one line naming the target's Windows
// version, then one line per update recorded below the Updates key of its
// SOFTWARE hive.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

namespace kv::tools {

struct WindowsVersionFacts {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned build = 0;
  std::string servicePack;     // "Service Pack 3"; empty when none
  std::string displayVersion;  // "22H2" on Windows 10 and later; empty before
};

// What the installation's "Windows NT\CurrentVersion" key says. Windows 10
// and later keep "6.3" in CurrentVersion for old programs; their real
// numbers are the CurrentMajor/MinorVersionNumber values.
WindowsVersionFacts ReadWindowsVersion(const platform::Registry& registry);

// "Windows XP", "Windows 7", "Windows 11", "Unknown Windows version 6.4".
std::string WindowsName(const WindowsVersionFacts& facts);

// "Windows XP (Build: 2600) Service Pack 3 (5.1.2600)".
std::string OperatingSystemLine(const WindowsVersionFacts& facts);

// Depth first in the order the hive lists the keys: a key with a non-empty
// "Description" gives the path of the keys above it (" / " before each name)
// + ": " + that description; any other key is looked into.
std::vector<std::string> InstalledUpdateLines(const platform::Registry& registry);

}  // namespace kv::tools
