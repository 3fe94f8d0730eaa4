// Little-endian reads from untrusted bytes: every read says whether it fit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kv::rules {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  // Comparing length with the space left after offset, not offset + length with the size, keeps
  // huge values from wrapping around.
  bool fits(std::uint64_t offset, std::uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  // Empty when the range does not fit.
  std::span<const std::uint8_t> slice(std::uint64_t offset, std::uint64_t length) const {
    // A range that does not fit gives the same empty span as a zero-length read.
    if (!fits(offset, length)) return {};
    return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }
  std::optional<std::uint16_t> u16(std::uint64_t offset) const {
    if (!fits(offset, 2)) return std::nullopt;
    // Example: bytes 0x34 0x12 read as 0x1234.
    return static_cast<std::uint16_t>(at(offset) | at(offset + 1) << 8);
  }
  std::optional<std::uint32_t> u32(std::uint64_t offset) const {
    if (!fits(offset, 4)) return std::nullopt;
    // Example: bytes 0x78 0x56 0x34 0x12 read as 0x12345678.
    return static_cast<std::uint32_t>(at(offset) | at(offset + 1) << 8 | at(offset + 2) << 16) |
           static_cast<std::uint32_t>(at(offset + 3)) << 24;
  }

 private:
  // No bounds check of its own; every caller checks fits first.
  std::uint32_t at(std::uint64_t offset) const { return bytes_[static_cast<std::size_t>(offset)]; }
  std::span<const std::uint8_t> bytes_;
};

}  // namespace kv::rules
