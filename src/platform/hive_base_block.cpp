/*
 * Computes the base block checksum from little-endian 32-bit words.
 */
#include "platform/hive_base_block.h"

namespace kv::platform::base_block {

std::uint32_t checksum(std::span<const std::uint8_t> block) {
  std::uint32_t sum = 0;
  // Stops before the checksum field at 0x1FC, or earlier for a shorter span; an empty span sums to
  // 0 and so yields 1.
  for (std::size_t at = 0; at + 4 <= kChecksum && at + 4 <= block.size(); at += 4)
    sum ^= static_cast<std::uint32_t>(block[at]) | static_cast<std::uint32_t>(block[at + 1]) << 8 |
           static_cast<std::uint32_t>(block[at + 2]) << 16 | static_cast<std::uint32_t>(block[at + 3]) << 24;
  if (sum == 0) return 1;
  if (sum == 0xFFFFFFFF) return 0xFFFFFFFE;
  return sum;
}

}  // namespace kv::platform::base_block
