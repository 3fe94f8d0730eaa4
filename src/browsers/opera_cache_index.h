// The index of the Opera disk cache (dcache4.url): one entry per cached
// document with its URL, the name of its file in the cache folder, its HTTP
// record and its relative links. Entries keep their records as read, so an
// unchanged index writes back the file that was read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "browsers/opera_records.h"

namespace kv::browsers {

namespace o4cache {
inline constexpr std::uint8_t kEntry = 0x01;
inline constexpr std::uint8_t kUrl = 0x03;
inline constexpr std::uint8_t kLastVisited = 0x05;
inline constexpr std::uint8_t kFileName = 0x0D;
inline constexpr std::uint8_t kHttpRecord = 0x10;
inline constexpr std::uint8_t kRelativeLink = 0x22;
inline constexpr std::uint8_t kLinkName = 0x23;
inline constexpr std::uint8_t kLinkNumber = 0x24;
// In the HTTP record: when the document expires.
inline constexpr std::uint8_t kHttpExpires = 0x16;
}  // namespace o4cache

class TO4CacheEntry {
 public:
  explicit TO4CacheEntry(O4Field record) : record_(std::move(record)) {}

  const O4Field& record() const { return record_; }
  std::string url() const;
  std::string fileName() const;
  // Unix times in seconds; only the low 32 bits count, 0 when missing.
  std::uint32_t lastVisited() const;
  std::uint32_t expires() const;
  // The texts of its relative links, in file order.
  std::vector<std::string> relativeLinks() const;

 private:
  O4Field record_;
};

class TO4CacheRoot {
 public:
  // Reads the whole index. A wrong header leaves it empty; a record that is
  // unknown, cut short or nested too deep ends the reading there.
  static TO4CacheRoot parse(std::span<const std::uint8_t> bytes);

  bool recognised() const { return recognised_; }
  // Whether the index was read to its end without a fault; only then can
  // it be written back.
  bool complete() const { return complete_; }

  const std::vector<TO4CacheEntry>& entries() const { return entries_; }
  void removeEntry(std::size_t index);

  // The index's bytes; nullopt when it was not read completely or a record
  // outgrows its two-byte length.
  std::optional<std::vector<std::uint8_t>> serialize() const;

 private:
  bool recognised_ = true;
  bool complete_ = true;
  std::vector<TO4CacheEntry> entries_;
};

// The path of a cache file in `folder`, only when the index names a bare file
// (no folder part, no drive, no "." or ".."), so that a crafted index
// cannot reach outside the cache folder. `folder` ends with "\".
std::optional<std::string> confinedCacheFile(std::string_view folder, std::string_view name);

}  // namespace kv::browsers
