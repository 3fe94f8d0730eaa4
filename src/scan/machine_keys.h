// The keys the COM, browser-extension and system kinds search: a machine key
// of every installation in both views, or a key of every user hive; each
// with the way to the class registrations of the same installation and view.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scan/registry_locations.h"
#include "scan/scan_context.h"

namespace kv::scan {

struct PlacedKey {
  RegistryLocation at;
  std::string prefix;  // the installation's registry prefix; empty in a user hive

  // `path` below HKLM of the same installation and view, "SOFTWARE\Classes\CLSID".
  RegistryLocation machine(std::string_view path) const {
    return {platform::RegRoot::LocalMachine, "\\" + prefix + std::string(path), at.view};
  }
  // A subkey of `at`.
  RegistryLocation sub(std::string_view name) const { return {at.root, at.keyPath + "\\" + std::string(name), at.view}; }
};

// HKLM `path` ("SOFTWARE\Classes\CLSID") of every installation in both views.
std::vector<PlacedKey> machineKeys(const ScanContext& scan, std::string_view path);
// `path` ("Software\Microsoft\...") below HKEY_USERS\<hive> of every user
// hive, 32-bit view; their class registrations are the target's own.
std::vector<PlacedKey> userKeys(const ScanContext& scan, std::string_view path);

// "SOFTWARE\Classes\CLSID" and friends.
inline constexpr std::string_view kClassIdKey = "SOFTWARE\\Classes\\CLSID";
inline constexpr std::string_view kTypeLibKey = "SOFTWARE\\Classes\\TypeLib";
inline constexpr std::string_view kBrowserHelperKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";

}  // namespace kv::scan
