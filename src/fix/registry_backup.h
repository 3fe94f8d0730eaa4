// Registry exports made for backups: the UTF-16 form (nothing is lost), a key
// with all its subkeys, and keys named where they physically lie, so that
// importing the export puts everything back where it was whatever view it
// was read from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "scan/scan_result.h"

namespace kv::fix {

// What a backup of a registry item holds: a key with its subkeys, or one
// value of a key (`value` set).
struct RegistryBackupSource {
  platform::RegRoot root = platform::RegRoot::LocalMachine;
  std::string key;
  std::optional<std::string> value;
  platform::RegView view = platform::RegView::View32;
};

// What fixing a registry result changes: by its fix type, or, for a result
// of a registry rule, by the rule's action. nullopt when the result names
// nothing in the registry.
std::optional<RegistryBackupSource> RegistrySourceOfResult(const scan::TMyScanResult& item);

// Why the hive holding what fixing the result changes refuses writing;
// empty when it accepts writes, or when that key does not exist.
std::string WriteRefusalOfResult(const platform::Registry& registry, const scan::TMyScanResult& item);

// The export file's bytes; nullopt when the key or the value does not exist.
std::optional<std::vector<std::uint8_t>> ExportForBackup(const platform::Registry& registry,
                                                         const RegistryBackupSource& source);

}  // namespace kv::fix
