// The base block at the start of every hive and transaction log: the fields
// the readers and writers of this layer share, and its checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv::platform::base_block {

inline constexpr std::size_t kSize = 4096;      // in a hive
inline constexpr std::size_t kLogSize = 512;    // the partial copy a log starts with
inline constexpr std::size_t kSequence1 = 0x04;
inline constexpr std::size_t kSequence2 = 0x08;
inline constexpr std::size_t kTimestamp = 0x0C;
inline constexpr std::size_t kFileType = 0x1C;
inline constexpr std::size_t kBinsSize = 0x28;
inline constexpr std::size_t kFlags = 0x90;
inline constexpr std::size_t kChecksum = 0x1FC;

inline constexpr std::uint32_t kTypePrimary = 0;
inline constexpr std::uint32_t kTypeOldLog = 1;
inline constexpr std::uint32_t kTypeOldLogVariant = 2;
inline constexpr std::uint32_t kTypeNewLog = 6;

// XOR of the first 508 bytes, as Windows stores it (never 0 or ~0); `block`
// must hold at least kChecksum bytes.
std::uint32_t checksum(std::span<const std::uint8_t> block);

}  // namespace kv::platform::base_block
