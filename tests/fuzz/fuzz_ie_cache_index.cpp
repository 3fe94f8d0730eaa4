// Any bytes as an Internet Explorer cache index: reading ends (no hash
// table chain holds it) and every record read lies inside the file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "browsers/ie_cache_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto index = kv::browsers::parseIeCacheIndex(std::span<const std::uint8_t>(data, size));
  if (!index) return 0;
  std::size_t touched = index->directories.size();
  for (const auto& entry : index->entries) {
    if (std::size_t{entry.offset} + std::size_t{entry.size} * 128 > size) __builtin_trap();
    touched += entry.location.size() + entry.fileName.size();
  }
  return touched == SIZE_MAX;
}
