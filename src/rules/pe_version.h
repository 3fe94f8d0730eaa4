// The version resource of an executable (VS_VERSIONINFO): the fixed file
// information and the texts of its StringFileInfo tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

inline constexpr std::size_t kMaxVersionStrings = 1024;

struct PeFixedVersion {
  std::uint32_t fileVersionMs = 0;
  std::uint32_t fileVersionLs = 0;
  std::uint32_t productVersionMs = 0;
  std::uint32_t productVersionLs = 0;
};

struct PeVersionString {
  std::string name;   // UTF-8
  std::string value;  // UTF-8
};

struct PeVersionInfo {
  std::optional<PeFixedVersion> fixed;
  // Every table's fields in stored order.
  std::vector<PeVersionString> strings;

  // The first field of that name (without regard to case).
  const PeVersionString* find(std::string_view name) const;
};

// nullopt when the bytes are no version block.
std::optional<PeVersionInfo> parseVersionResource(std::span<const std::uint8_t> bytes);

}  // namespace kv::rules
