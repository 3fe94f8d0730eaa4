// The program's own registry: its product key under HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE lives in a private hive in the data folder, never in
// the target, and is read and written through the same registry code.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/registry.h"

namespace kv::platform {

// "\SOFTWARE\Brenwick Limited\TarvexKnV", below both roots.
inline constexpr const char* kProductKey = "SOFTWARE\\Brenwick Limited\\TarvexKnV";

// Opens (creating when missing) the private hive in `dataFolder` and returns
// a registry in which HKCU and HKLM\SOFTWARE are its two halves. Changes
// reach the file on flush().
std::unique_ptr<Registry> openPrivateRegistry(const std::filesystem::path& dataFolder);

}  // namespace kv::platform
