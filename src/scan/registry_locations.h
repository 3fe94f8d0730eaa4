// Where a registry rule looks: a rule on HKEY_CURRENT_USER runs once in every
// user hive, a rule on another root once per installation and registry view.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reg_types.h"
#include "platform/registry.h"

namespace kv::scan {

struct ScannedInstallation {
  // Put after the leading backslash of a key path; empty for the target
  // itself, "PE_D\" for an installation whose hives lie below HKLM\PE_D.
  std::string registryPrefix;
  bool is64Bit = false;
};

// The scan-wide facts every registry rule is placed by.
struct RegistryScope {
  std::vector<std::string> userHives;  // names of the keys directly below HKEY_USERS
  // Empty: the target alone, key paths as the rule writes them.
  std::vector<ScannedInstallation> installations;
  bool system64Bit = false;
};

struct RegistryLocation {
  platform::RegRoot root;
  std::string keyPath;     // opened below `root`, and the "Path" a hit records
  platform::RegView view;  // View32 or View64

  // The "RootKey" a hit records.
  std::string rootKeyName() const { return platform::rootLongName(root); }
  // The "AccessBits" a hit records.
  std::string_view accessBits() const { return view == platform::RegView::View64 ? "64" : "32"; }

  bool operator==(const RegistryLocation&) const = default;
};

// A rule's root key field: the long and short names, compared exactly.
std::optional<platform::RegRoot> ruleRootKey(std::string_view name);

// The places a registry rule searches, in order. When the 32-bit and the
// 64-bit view of a place are one key (a key Wow6432Node does not redirect,
// such as HKLM\SYSTEM) it is listed once, in the 32-bit view.
std::vector<RegistryLocation> registryRuleLocations(std::string_view rootName, std::string_view keyPath,
                                                    const RegistryScope& scope, const platform::Registry& registry);
// The same for an MRUList rule: every user hive for HKEY_CURRENT_USER, every
// installation in both views for HKEY_LOCAL_MACHINE, else the root as given.
std::vector<RegistryLocation> mruListLocations(std::string_view rootName, std::string_view keyPath,
                                               const RegistryScope& scope, const platform::Registry& registry);

}  // namespace kv::scan
