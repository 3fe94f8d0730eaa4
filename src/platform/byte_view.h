// Bounds-checked little-endian reads from bytes that come from the scanned
// disk: every read past the end gives nullopt instead of touching memory.
// Also the little-endian appends the writers of the same formats use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

class ByteView {
 public:
  ByteView() = default;
  explicit ByteView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

  std::optional<std::uint8_t> u8(std::size_t offset) const;
  std::optional<std::uint16_t> u16(std::size_t offset) const;
  std::optional<std::uint32_t> u32(std::size_t offset) const;
  // `length` bytes from `offset`, when they lie inside.
  std::optional<ByteView> sub(std::size_t offset, std::size_t length) const;
  // The bytes from `offset` up to the next NUL; nullopt when no NUL follows.
  std::optional<std::string_view> cString(std::size_t offset) const;
  // UTF-16LE text from `offset` up to the next NUL unit, as UTF-8; nullopt
  // when no NUL unit follows.
  std::optional<std::string> utf16String(std::size_t offset) const;

 private:
  std::span<const std::uint8_t> bytes_;
};

void putLe16(std::vector<std::uint8_t>& out, std::uint16_t value);
void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value);
// Overwrites the four bytes at `at` (which must lie inside).
void setLe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value);

}  // namespace kv::platform
