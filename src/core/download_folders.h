// The user's download folders, kept as value names of the product key's
// "Download directories" (each value's data is the integer 1).
#pragma once

#include <string>
#include <vector>

#include "config/config_manager.h"

namespace kv::core {

inline constexpr const char* kDownloadFoldersKey = "Download directories";

// Value names of both roots; empty names are dropped.
std::vector<std::string> readDownloadFolders(const config::TVELConfigManager& config);

// Makes the user's key hold exactly `folders`: missing ones are written,
// ones no longer listed are deleted. Names compare without regard to case,
// as registry value names do. Throws RegistryError.
void syncDownloadFolders(config::TVELConfigManager& config, const std::vector<std::string>& folders);

}  // namespace kv::core
