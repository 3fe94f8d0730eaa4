// Whether the volume of a target may be written at all. Windows that was
// hibernated, or shut down with Fast Startup, keeps its session in
// hiberfil.sys and resumes from it: whatever is changed on the disk meanwhile
// is overwritten or corrupts the volume, and ntfs-3g mounts such a volume
// read-only for that reason. A volume mounted read-only takes no fix either.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kv::platform {

// One line saying why nothing on the volume may be changed and what to do
// about it; empty when it may be written. `hibernationFile` is the target's
// hiberfil.sys, when there is one.
std::string volumeWriteRefusal(const std::filesystem::path& systemDrive,
                               const std::optional<std::filesystem::path>& hibernationFile);

}  // namespace kv::platform
