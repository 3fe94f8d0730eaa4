/*
 * Each reader checks the remaining length before it indexes and returns nullopt otherwise. sub and
 * the string readers point into the same bytes, so the views must not outlive the buffer under
 * them.
 */
#include "platform/byte_view.h"

#include "platform/text_codec.h"

namespace kv::platform {

std::optional<std::uint8_t> ByteView::u8(std::size_t offset) const {
  if (offset >= bytes_.size()) return std::nullopt;
  return bytes_[offset];
}

std::optional<std::uint16_t> ByteView::u16(std::size_t offset) const {
  // offset > size is tested first so that size - offset cannot wrap. An offset equal to the size
  // leaves 0 bytes and fails the length test.
  if (offset > bytes_.size() || bytes_.size() - offset < 2) return std::nullopt;
  // For example, the bytes 0x34 0x12 give 0x1234.
  return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

std::optional<std::uint32_t> ByteView::u32(std::size_t offset) const {
  if (offset > bytes_.size() || bytes_.size() - offset < 4) return std::nullopt;
  // Each byte is widened to 32 bits before it is shifted, so a high byte shifted by 24 never goes
  // through the sign bit of int.
  return static_cast<std::uint32_t>(bytes_[offset]) | static_cast<std::uint32_t>(bytes_[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes_[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes_[offset + 3]) << 24;
}

std::optional<ByteView> ByteView::sub(std::size_t offset, std::size_t length) const {
  if (offset > bytes_.size() || bytes_.size() - offset < length) return std::nullopt;
  return ByteView(bytes_.subspan(offset, length));
}

std::optional<std::string_view> ByteView::cString(std::size_t offset) const {
  for (std::size_t end = offset; end < bytes_.size(); ++end)
    if (bytes_[end] == 0) return std::string_view(reinterpret_cast<const char*>(bytes_.data() + offset), end - offset);
  return std::nullopt;
}

std::optional<std::string> ByteView::utf16String(std::size_t offset) const {
  // Units are taken in steps of 2 from offset, and a single trailing byte is never read. The
  // converted text stops before the NUL unit.
  for (std::size_t end = offset; end < bytes_.size() && bytes_.size() - end >= 2; end += 2)
    if (bytes_[end] == 0 && bytes_[end + 1] == 0) return utf16LeBytesToUtf8(bytes_.data() + offset, end - offset);
  return std::nullopt;
}

void putLe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  putLe16(out, static_cast<std::uint16_t>(value));
  putLe16(out, static_cast<std::uint16_t>(value >> 16));
}

void setLe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  // at() throws std::out_of_range when any of the four bytes lies past the end.
  for (int i = 0; i < 4; ++i) out.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace kv::platform
