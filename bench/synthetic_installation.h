// A Windows 7-style 64-bit installation with large hives, written from code:
// five users, a SOFTWARE hive full of vendor keys (a 32-bit copy of the
// first vendors under Wow6432Node) and user hives full of per-user settings.
// Names follow a fixed scheme so that rules can be aimed at keys that exist.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::bench {

// How many keys of each level the bulk part holds.
struct InstallationShape {
  int machineVendors = 120;  // SOFTWARE\VendorNNN
  int wow64Vendors = 60;     // SOFTWARE\Wow6432Node\VendorNNN, the first ones again
  int machineProducts = 20;  // ...\ProductNN
  int machineModules = 12;   // ...\ModuleNN
  int userVendors = 50;      // Software\VendorNNN in every NTUSER.DAT
  int userProducts = 16;
  int userModules = 13;
};

struct BenchUser {
  std::string name;  // profile folder C:\Users\<name>
  std::string sid;
};
const std::vector<BenchUser>& benchUsers();

std::string vendorName(int vendor);    // "Vendor007"
std::string productName(int product);  // "Product03"
std::string moduleName(int module);    // "Module05"
// The "Version" DWORD of a machine module key (both views alike).
std::uint32_t moduleVersion(int vendor, int product, int module);
// The "Count" DWORD of a user module key (every user alike).
std::uint32_t userModuleCount(int vendor, int product, int module);

// Writes the installation below `systemDrive` (created; must not hold one
// yet). Throws on any failure.
void writeSyntheticInstallation(const std::filesystem::path& systemDrive, const InstallationShape& shape);
std::vector<std::filesystem::path> syntheticHiveFiles(const std::filesystem::path& systemDrive);

struct HiveCounts {
  std::size_t keys = 0;  // the root key included
  std::size_t values = 0;
};
// Counts by walking the hive as a reader sees it.
HiveCounts countHive(const std::filesystem::path& hive);

// An installation written by writeInstallationInChild, with its hives counted.
struct WrittenInstallation {
  std::vector<std::filesystem::path> hives;
  HiveCounts total;
  std::uintmax_t hiveBytes = 0;
  std::chrono::steady_clock::duration writeTime{};
};
// Writes the installation in a child process, so that the peak memory the
// caller reports is its scan's, not the writer's.
WrittenInstallation writeInstallationInChild(const std::filesystem::path& systemDrive, const InstallationShape& shape);

}  // namespace kv::bench
