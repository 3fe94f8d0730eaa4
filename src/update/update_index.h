// The update index: one INI section per rule package, named by the package's
// file name beside the index, with its release date, size and SHA-256.
//   [includes.zip]
//   ReleaseDate=2026-12-14
//   Size=48213
//   SHA256=<64 hex digits>
// The index is signed whole; it names no other address, so a signed index
// can only point at files beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::update {

inline constexpr const char* kIndexFile = "index.ini";
inline constexpr const char* kSignatureFile = "index.ini.sig";
inline constexpr const char* kMainPackage = "includes.zip";
// Rule packages are small; a larger answer is no package of ours.
inline constexpr std::uint64_t kMaxPackageSize = 64ull << 20;
inline constexpr std::size_t kMaxIndexSize = 64u << 10;

struct PackageEntry {
  std::string name;
  std::string releaseDate;  // yyyy-mm-dd
  std::uint64_t size = 0;
  std::string sha256;  // lower-case hex
};

std::string formatIndex(const std::vector<PackageEntry>& entries);
// Throws UpdateError (kUpdateBadIndex) naming the section and field that
// is missing or malformed.
std::vector<PackageEntry> parseIndex(std::string_view text);
std::optional<PackageEntry> findPackage(const std::vector<PackageEntry>& entries, std::string_view name);

// "yyyy-mm-dd" with digits in each place.
bool isReleaseDate(std::string_view text);

// Lower-case hex SHA-256 of bytes and of a whole file; the file form throws
// std::runtime_error when it cannot be read.
std::string sha256Hex(std::string_view bytes);
std::string fileSha256Hex(const std::string& path);

}  // namespace kv::update
