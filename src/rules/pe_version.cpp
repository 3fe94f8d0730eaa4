/*
 * Parses a version resource as a tree of length-prefixed blocks. readBlock decodes one block's
 * header and UTF-16 key. parseVersionResource requires the root key VS_VERSION_INFO, takes the
 * four version words when the root's value carries the signature, and hands the root to
 * readChildren. readChildren enters StringFileInfo, then each table below it, and keeps only the
 * third level's keys and texts, capped at kMaxVersionStrings.
 */
#include "rules/pe_version.h"

#include <algorithm>

#include "platform/text_codec.h"
#include "platform/byte_view.h"

namespace kv::rules {
namespace {

constexpr std::uint32_t kFixedSignature = 0xfeef04bdu;
constexpr std::size_t kFixedSize = 52;
constexpr int kMaxDepth = 3;  // VS_VERSIONINFO, StringFileInfo, StringTable, String

// One block: wLength, wValueLength, wType, a zero-terminated UTF-16 key,
// the value and the children, each 32-bit aligned from the block's start.
struct Block {
  std::string key;
  std::uint16_t valueLength = 0;
  std::uint16_t type = 0;
  std::uint64_t valueOffset = 0;
  std::uint64_t end = 0;  // past the block
};

// Rounds up to the next multiple of 4, so 37 gives 40 and 40 stays 40.
std::uint64_t align4(std::uint64_t offset) { return (offset + 3) & ~std::uint64_t{3}; }

// A block must fit before limit and cover its 6 header bytes, and the key fails when its
// terminator would lie past the block. The value starts at the 4-byte boundary after the
// terminator: a block at 0 with a 15-unit key has its zero at 36, so valueOffset is 40.
std::optional<Block> readBlock(const platform::ByteView& in, std::uint64_t at, std::uint64_t limit) {
  const auto length = in.u16(at);
  const auto valueLength = in.u16(at + 2);
  const auto type = in.u16(at + 4);
  if (!length || !valueLength || !type || *length < 6 || at + *length > limit) return std::nullopt;
  Block block{{}, *valueLength, *type, 0, at + *length};
  std::u16string key;
  std::uint64_t p = at + 6;
  for (;; p += 2) {
    const auto unit = in.u16(p);
    if (!unit || p + 2 > block.end) return std::nullopt;
    if (*unit == 0) break;
    key.push_back(static_cast<char16_t>(*unit));
  }
  block.key = platform::utf16ToUtf8(key);
  block.valueOffset = align4(p + 2);
  return block;
}

// A text value counts UTF-16 units (type 1); trailing zeros are dropped.
std::string textValue(const platform::ByteView& in, const Block& block) {
  std::u16string text;
  // Stops at a zero unit, at the block's end or at an unreadable unit, so a value overrunning its
  // block is cut there.
  for (std::uint64_t i = 0; i < block.valueLength; ++i) {
    const std::uint64_t at = block.valueOffset + i * 2;
    const auto unit = in.u16(at);
    if (!unit || at + 2 > block.end || *unit == 0) break;
    text.push_back(static_cast<char16_t>(*unit));
  }
  return platform::utf16ToUtf8(text);
}

// The root passes its value length in bytes; the deeper levels pass 0 and read their children
// straight after the key.
std::uint64_t childrenOffset(const Block& block, std::uint64_t valueBytes) {
  return align4(block.valueOffset + valueBytes);
}

void readChildren(const platform::ByteView& in, std::uint64_t at, const Block& parent, int depth, PeVersionInfo& info) {
  // The cap is checked before each child, so strings stop at kMaxVersionStrings. A child with a
  // bad header ends its level.
  while (at + 6 <= parent.end && info.strings.size() < kMaxVersionStrings) {
    const auto child = readBlock(in, at, parent.end);
    if (!child) return;
    // At the first level only StringFileInfo is entered; any other key is stepped over by its
    // length.
    if (depth == 1 && child->key == "StringFileInfo") {
      readChildren(in, childrenOffset(*child, 0), *child, 2, info);
    } else if (depth == 2) {
      readChildren(in, childrenOffset(*child, 0), *child, 3, info);
    } else if (depth == kMaxDepth) {
      info.strings.push_back({child->key, textValue(in, *child)});
    }
    at = align4(child->end);
  }
}

}  // namespace

const PeVersionString* PeVersionInfo::find(std::string_view name) const {
  const auto it = std::find_if(strings.begin(), strings.end(),
                               [&](const PeVersionString& s) { return platform::equalsNoCase(s.name, name); });
  return it == strings.end() ? nullptr : &*it;
}

std::optional<PeVersionInfo> parseVersionResource(std::span<const std::uint8_t> bytes) {
  const platform::ByteView in(bytes);
  const auto root = readBlock(in, 0, bytes.size());
  if (!root || root->key != "VS_VERSION_INFO") return std::nullopt;
  PeVersionInfo info;
  // The fixed part is used only when the value holds 52 readable bytes that start with the
  // signature; otherwise fixed stays empty and the strings are still read.
  if (root->valueLength >= kFixedSize && in.sub(root->valueOffset, kFixedSize) &&
      in.u32(root->valueOffset) == kFixedSignature) {
    const std::uint64_t v = root->valueOffset;
    info.fixed = PeFixedVersion{*in.u32(v + 8), *in.u32(v + 12), *in.u32(v + 16), *in.u32(v + 20)};
  }
  readChildren(in, childrenOffset(*root, root->valueLength), *root, 1, info);
  return info;
}

}  // namespace kv::rules
