// What the built-in checks share: reading the machine's and every user's
// keys in the 32-bit view, and telling which folders and files a result may
// name at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"
#include "scan/registry_locations.h"
#include "scan/scan_context.h"

namespace kv::scan {

// The key `key` (below the root, with a leading backslash) in every user
// hive the scan covers.
std::vector<RegistryLocation> userKeyPlaces(const ScanContext& scan, std::string_view key);

// A string value (plain or expandable) of the machine's key; empty when it
// is missing or of another type.
std::string machineText(const ScanContext& scan, std::string_view key, std::string_view name);
std::string userText(const ScanContext& scan, const RegistryLocation& at, std::string_view name);

// The folder `path` names, with a trailing backslash, when a result may
// name it for removal: an existing folder on the target's drives that is
// neither a drive root nor a link nor reached through one. Nullopt
// otherwise.
std::optional<std::string> removableFolder(const platform::DriveMap& drives, std::string_view path);
// The same for a file: an existing regular file on the target's drives,
// not reached through a link.
bool isTargetFile(const platform::DriveMap& drives, std::string_view path);

// The canonical text of `path` when it lies inside `folder` (or is it),
// compared without regard to case after "." and ".." are resolved.
std::optional<std::string> insideFolder(std::string_view path, std::string_view folder);

}  // namespace kv::scan
