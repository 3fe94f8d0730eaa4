// The index of Internet Explorer's URL cache, history and cookies folders
// (index.dat, "Client UrlCache MMF Ver 5.2"): a header naming the cache
// folders, hash tables chained through the file, and records of 128-byte
// blocks that the hash tables point at ("URL " entries with their address,
// cache file and times; "REDR" redirections; "LEAK" entries whose file
// could not be deleted).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_attributes.h"

namespace kv::browsers {

// More hash tables than this in one index mean a crafted chain.
inline constexpr std::size_t kMaxIeHashTables = 4096;

struct IeCacheEntry {
  std::string type;  // "URL ", "REDR" or "LEAK"
  std::uint32_t offset = 0;
  std::uint32_t size = 0;  // blocks of 128 bytes
  std::string location;
  std::string fileName;  // empty when the entry has no cache file
  int directory = -1;    // index into the cache folders, -1 for none
  platform::FileTime primaryTime = 0;    // last access
  platform::FileTime secondaryTime = 0;  // last modified
  // FAT date and time in local time, 0 when not set.
  std::uint32_t expiration = 0;
  std::uint32_t lastChecked = 0;
};

struct IeCacheIndex {
  std::string version;                   // "5.2"
  std::vector<std::string> directories;  // the cache folders' names
  std::vector<IeCacheEntry> entries;     // in file order
};

// nullopt when the bytes are no index of a known version. Records that lie
// outside the file or are not of a known kind are passed over.
std::optional<IeCacheIndex> parseIeCacheIndex(std::span<const std::uint8_t> bytes);

// The index with the entries at `offsets` removed as the browser removes
// them: their hash slots freed, their blocks marked free in the allocation
// map and filled, the counts of allocated blocks and of cached files
// lowered. nullopt when an offset is no entry this reader reads.
std::optional<std::vector<std::uint8_t>> withoutIeCacheEntries(std::span<const std::uint8_t> bytes,
                                                              const std::vector<std::uint32_t>& offsets);

}  // namespace kv::browsers
