// The services installed on the target, read from its SYSTEM hive: the keys
// below "ControlSet00N\Services" of the control set in use that carry a
// "Type" value, as the service control manager takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows_target.h"

namespace kv::scan {

// A hive lists a few hundred services; more than this is not read.
inline constexpr std::size_t kMaxInstalledServices = 65536;

struct InstalledService {
  std::string keyName;
  // The key name when the value is absent, as the service manager shows it.
  std::string displayName;
  std::string description;
  std::optional<std::uint32_t> start;
  std::optional<std::uint32_t> errorControl;
  std::optional<std::uint32_t> type;
  std::vector<std::string> dependOnGroup;
  std::vector<std::string> dependOnService;
  std::string imagePath;  // as stored
  std::string objectName;
};

// "SYSTEM\ControlSet002\Services" for the control set in use.
std::string servicesKeyPath(const platform::WindowsTarget& target);
// In key order; a key without "Type" is no service and left out.
std::vector<InstalledService> readInstalledServices(const platform::WindowsTarget& target);
// nullopt when the key is missing or no service (a `keyName` holding a
// backslash names no service key).
std::optional<InstalledService> readInstalledService(const platform::WindowsTarget& target, std::string_view keyName);

// The file a service runs, as a Windows path of the target: the image path
// without its quotes or command-line arguments, the target's environment
// expanded, "\SystemRoot\" and paths relative to the Windows folder (as
// drivers give them) made absolute, "\??\" dropped, and ".exe" added to a
// name ending in "system32\svchost". Empty for an empty image path.
std::string serviceFileName(const platform::WindowsTarget& target, std::string_view imagePath);

// Whether `fileName` is the shared service host of the Windows folder, which
// runs every hosted service and is never renamed or deleted for one of them.
bool isSharedServiceHost(const platform::WindowsTarget& target, std::string_view fileName);

}  // namespace kv::scan
