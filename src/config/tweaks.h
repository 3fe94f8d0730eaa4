// Administrator tweaks: named values under HKEY_LOCAL_MACHINE
// "SOFTWARE\Brenwick Limited\Tweaks\", first below a sub-key named after the
// executable, then in the common key. The program never writes them.
//
// Here they live in a hive file the administrator keeps in the program
// folder ("Tweaks.hive", written with kvreg), so that an ordinary user's
// data folder cannot change them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace kv::config {

inline constexpr const char* kTweaksKey = "SOFTWARE\\Brenwick Limited\\Tweaks";
inline constexpr const char* kTweaksHiveFile = "Tweaks.hive";

// Mounts `hiveFile` at HKLM\SOFTWARE\Brenwick Limited\Tweaks when it exists;
// false when there is none. Throws RegistryError for a file that is no hive.
bool mountTweaks(platform::Registry& registry, const std::filesystem::path& hiveFile);

class TTweaks {
 public:
  TTweaks(const platform::Registry& registry, std::string executableName)
      : registry_(registry), executable_(std::move(executableName)) {}

  // Booleans and integers come from integer values; a byte is the lowest
  // byte of one.
  bool TweakBool(std::string_view name, bool defaultValue) const;
  bool TweakByte(std::string_view name, std::uint8_t& value) const;
  bool TweakInteger(std::string_view name, std::int64_t& value) const;
  bool TweakString(std::string_view name, std::string& value) const;

 private:
  std::optional<platform::RegValue> find(std::string_view name) const;

  const platform::Registry& registry_;
  std::string executable_;
};

}  // namespace kv::config
