// Which Windows installation this run works on: the one "--target" names,
// the bundled demo, or the only one mounted on the host.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/core_error.h"
#include "core/hive_mask.h"
#include "platform/windows_target.h"

namespace kv::core {

// No installation could be chosen; the text names the options to use.
class TargetChoiceError : public CoreError {
 public:
  using CoreError::CoreError;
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

struct TargetChoice {
  std::filesystem::path systemDrive;
  std::filesystem::path dataFolder;  // hives are copied below it before the run's first write to them
  HiveMask mask;
  // Where further installations are looked for when the mask wants them.
  std::vector<std::filesystem::path> mountRoots;
};

// Opens the installation with the hives the mask selects. Further
// installations are looked for on the drives of "--drive" and, when they are
// mounted on the host beside the target, on the next free drive letters.
std::unique_ptr<platform::WindowsTarget> openTarget(const HostOptions& options, const TargetChoice& choice);

}  // namespace kv::core
