/*
 * Converts Samba's DOS attribute xattr in both directions. decodeDosAttrib treats a value with no
 * NUL, or with a NUL as its last byte, as hex text. Otherwise it skips the text and reads a
 * version and a level that must match. It then picks that version's record layout from kLayouts
 * and reads the attributes and creation time, honouring the valid-flags word where the version has
 * one. encodeDosAttrib always writes the version 3 form, whose offsets agree with the kLayouts
 * entry for 3.
 */
#include "platform/samba_dosattrib.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace kv::platform {
namespace {

constexpr std::uint32_t kValidAttrib = 0x1;
constexpr std::uint32_t kValidCreateTime = 0x10;
constexpr std::uint16_t kWrittenVersion = 3;

// Where each xattr_DosInfo record keeps what we read. Versions 1 and 2 have
// no valid-flags word: what they hold is always meant.
struct DosInfoLayout {
  std::uint16_t version;
  std::size_t recordSize;
  bool hasValidFlags;
  std::size_t attribOffset;
  std::optional<std::size_t> creationOffset;
};

// Each entry gives the version, the record size in bytes, whether the record starts with a
// valid-flags word, and the offsets within the record of the attribute word and of the 8-byte
// creation time.
constexpr DosInfoLayout kLayouts[] = {
    {1, 40, false, 0, 24},
    // Samba never trusted version 2's creation time (it was a sticky-time era).
    {2, 52, false, 4, std::nullopt},
    {3, 44, true, 4, 28},
    {4, 24, true, 4, 16},
    {5, 16, true, 4, 8},
};

std::size_t alignUp(std::size_t pos, std::size_t to) { return (pos + to - 1) / to * to; }

// Least significant byte first: the loop shifts bytes in from the highest address down, so the
// bytes 22 00 read with a width of 2 give 0x22.
std::uint64_t readLe(const std::uint8_t* p, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = bytes; i > 0; --i)
    v = (v << 8) | p[i - 1];
  return v;
}

void appendLe(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i)
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::optional<DosAttrib> decodeHexText(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X"))
    text.remove_prefix(2);
  std::uint32_t attributes = 0;
  // Base 16, and the whole remaining text must be consumed. An empty text or trailing characters
  // give nullopt.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), attributes, 16);
  if (ec != std::errc{} || end != text.data() + text.size())
    return std::nullopt;
  return DosAttrib{attributes, std::nullopt};
}

}  // namespace

std::optional<DosAttrib> decodeDosAttrib(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* nul = std::find(data, data + size, 0);
  const auto textSize = static_cast<std::size_t>(nul - data);
  // No NUL at all, or a NUL as the last byte, means the value is text only.
  if (textSize + 1 >= size)
    return decodeHexText({reinterpret_cast<const char*>(data), textSize});

  // Worked layout: "0x22\0" is 5 bytes, padded to 6. Version and level sit at 6 and 8, and the
  // record starts at alignUp(10, 4) = 12, so a version 3 value needs at least 12 + 44 = 56 bytes.
  std::size_t pos = alignUp(textSize + 1, 2);
  if (pos + 4 > size)
    return std::nullopt;
  const auto version = static_cast<std::uint16_t>(readLe(data + pos, 2));
  const auto level = static_cast<std::uint16_t>(readLe(data + pos + 2, 2));
  if (version != level)
    return std::nullopt;
  const auto layout = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                   [version](const DosInfoLayout& l) { return l.version == version; });
  pos = alignUp(pos + 4, 4);
  if (layout == std::end(kLayouts) || pos + layout->recordSize > size)
    return std::nullopt;

  const std::uint8_t* record = data + pos;
  const auto valid = layout->hasValidFlags ? static_cast<std::uint32_t>(readLe(record, 4))
                                           : kValidAttrib | kValidCreateTime;
  DosAttrib result;
  if (valid & kValidAttrib)
    result.attributes = static_cast<std::uint32_t>(readLe(record + layout->attribOffset, 4));
  if (layout->creationOffset && (valid & kValidCreateTime)) {
    const FileTime created = readLe(record + *layout->creationOffset, 8);
    // A zero creation time is treated as unset.
    if (created != 0)
      result.creationTime = created;
  }
  return result;
}

std::vector<std::uint8_t> encodeDosAttrib(std::uint32_t attributes, FileTime creationTime) {
  char text[16];
  const int textSize = std::snprintf(text, sizeof text, "0x%x", attributes);
  std::vector<std::uint8_t> out(text, text + textSize);
  out.push_back(0);
  out.resize(alignUp(out.size(), 2), 0);
  appendLe(out, kWrittenVersion, 2);
  appendLe(out, kWrittenVersion, 2);
  out.resize(alignUp(out.size(), 4), 0);
  // Both bits are set even when creationTime is zero, which the decoder reads back as no creation
  // time.
  appendLe(out, kValidAttrib | kValidCreateTime, 4);
  appendLe(out, attributes, 4);
  appendLe(out, 0, 4);             // ea_size
  appendLe(out, 0, 8);             // size
  appendLe(out, 0, 8);             // alloc_size
  appendLe(out, creationTime, 8);  // create_time
  appendLe(out, 0, 8);             // change_time
  return out;
}

}  // namespace kv::platform
