// Which Windows installation this run works on: the one "--target" names,
// the bundled demo, or the only one mounted on the host.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "platform/windows_target.h"

namespace kv::core {

// No installation could be chosen; the text names the options to use.
class TargetChoiceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kDemoTarget = "demo";
inline constexpr const char* kDemoFolder = "Demo";

// Folders below `mountRoots` (and one level further, for /media/<user>/...)
// that hold a Windows installation's system drive.
std::vector<std::filesystem::path> findMountedInstallations(const std::vector<std::filesystem::path>& mountRoots);
const std::vector<std::filesystem::path>& hostMountRoots();

// The system drive to open. Throws TargetChoiceError when there is none or
// more than one to choose from.
std::filesystem::path chooseSystemDrive(const HostOptions& options, const std::filesystem::path& programFolder,
                                        const std::vector<std::filesystem::path>& mountRoots);

// Opens the installation; hives are copied below `dataFolder` before the
// run's first write to them.
std::unique_ptr<platform::WindowsTarget> openTarget(const HostOptions& options, const std::filesystem::path& systemDrive,
                                                    const std::filesystem::path& dataFolder);

}  // namespace kv::core
