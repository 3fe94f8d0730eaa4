// Adding a folder the user picked on the host (or dropped) to the list of
// download folders, which holds Windows paths of the target.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/drive_map.h"

namespace kv::core {

// The folder's Windows path on the target, with a trailing "\"; nullopt when
// no drive of the target holds it. The path is tried as given, then with its
// links resolved.
std::optional<std::string> downloadFolderOf(const platform::DriveMap& drives, const std::filesystem::path& hostFolder);

// Appends `folder` unless the list holds it already (without regard to
// case, as Windows names compare); false when it was there.
bool addDownloadFolder(std::vector<std::string>& folders, const std::string& folder);

}  // namespace kv::core
