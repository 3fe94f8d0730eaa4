/*
 * Reads and edits a URL cache index whose header is "Client UrlCache MMF Ver " followed by "5.2".
 * parseIeCacheIndex checks the header, reads the directory names, then follows the chain of HASH
 * tables, reading once each record a slot points at. It returns the entries sorted by offset.
 * withoutIeCacheEntries reparses the same bytes and, on a copy, frees each given record's slots,
 * clears its blocks in the allocation map and overwrites its body. It also lowers the
 * allocated-block and directory file counts.
 */
#include "browsers/ie_cache_index.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "platform/byte_view.h"

namespace kv::browsers {
namespace {

constexpr std::string_view kSignature = "Client UrlCache MMF Ver ";
constexpr std::size_t kBlockSize = 128;
constexpr std::size_t kHashHeaderSize = 16;
constexpr std::size_t kMaxDirectories = 256;
// Hash slots that point at no record.
constexpr std::uint32_t kFreeSlot = 0x00000003;
constexpr std::uint32_t kFillerMarks[] = {0x0BADF00D, 0xDEADBEEF};
// Where the allocation map lies, and the first block it counts.
constexpr std::size_t kAllocationMap = 0x250;
constexpr std::size_t kFirstBlock = 0x4000;
constexpr std::size_t kAllocatedBlocks = 0x28;

std::uint64_t u64(const platform::ByteView& view, std::size_t at) {
  const auto low = view.u32(at);
  const auto high = view.u32(at + 4);
  return low && high ? (std::uint64_t{*high} << 32) | *low : 0;
}

// A text at `textOffset` inside the record, up to its zero byte.
std::string recordText(const platform::ByteView& record, std::uint32_t textOffset) {
  // An offset of 0 or past the record's end means no text.
  if (textOffset == 0 || textOffset >= record.size()) return {};
  const auto text = record.cString(textOffset);
  return text ? std::string(*text) : std::string();
}

std::optional<IeCacheEntry> readRecord(const platform::ByteView& file, std::uint32_t offset) {
  const auto blocks = file.u32(offset + 4);
  // The record spans the block count at +4 times 128 bytes; zero blocks, or more than the file
  // holds, is refused.
  if (!blocks || *blocks == 0 || *blocks > file.size() / kBlockSize) return std::nullopt;
  const auto record = file.sub(offset, std::size_t{*blocks} * kBlockSize);
  if (!record) return std::nullopt;
  const auto signature = record->sub(0, 4);
  IeCacheEntry entry;
  entry.type.assign(signature->bytes().begin(), signature->bytes().end());
  entry.offset = offset;
  entry.size = *blocks;
  // The first four bytes name the kind. "REDR" records carry only a location at 0x10; kinds other
  // than "URL " and "LEAK" are dropped.
  if (entry.type == "REDR") {
    entry.location = recordText(*record, 0x10);
    return entry;
  }
  if (entry.type != "URL " && entry.type != "LEAK") return std::nullopt;
  entry.secondaryTime = u64(*record, 0x08);
  entry.primaryTime = u64(*record, 0x10);
  entry.expiration = record->u32(0x18).value_or(0);
  entry.location = recordText(*record, record->u32(0x34).value_or(0));
  const auto directory = record->u8(0x38).value_or(0xFF);
  // A byte of 0xF0 or more, or a record too short to hold one, means no cache directory (-1).
  entry.directory = directory < 0xF0 ? directory : -1;
  entry.fileName = recordText(*record, record->u32(0x3C).value_or(0));
  entry.lastChecked = record->u32(0x50).value_or(0);
  return entry;
}

}  // namespace

std::optional<IeCacheIndex> parseIeCacheIndex(std::span<const std::uint8_t> bytes) {
  const platform::ByteView file(bytes);
  const auto header = file.sub(0, kSignature.size());
  const auto version = file.cString(kSignature.size());
  if (!header || !version ||
      std::string_view(reinterpret_cast<const char*>(header->bytes().data()), kSignature.size()) != kSignature ||
      *version != "5.2") {
    return std::nullopt;
  }
  IeCacheIndex index;
  index.version = std::string(*version);
  // The count lies at 0x48. Each directory entry takes 12 bytes from 0x4C, with its 8-byte name at
  // +4, copied with any zero padding; at most kMaxDirectories are read.
  const auto directories = file.u32(0x48).value_or(0);
  for (std::uint32_t i = 0; i < directories && i < kMaxDirectories; ++i) {
    const auto name = file.sub(0x4C + i * 12 + 4, 8);
    if (!name) break;
    index.directories.emplace_back(reinterpret_cast<const char*>(name->bytes().data()), 8);
  }

  std::set<std::uint32_t> tables;
  std::set<std::uint32_t> records;
  // Tables chain from the offset at 0x20, each naming the next at +8. The chain ends at 0, at a
  // repeat, or after kMaxIeHashTables tables.
  for (auto table = file.u32(0x20).value_or(0); table != 0 && tables.size() < kMaxIeHashTables;) {
    // A table reached twice means the chain loops.
    if (!tables.insert(table).second) break;
    const auto head = file.sub(table, kHashHeaderSize);
    const auto blocks = file.u32(table + 4);
    if (!head || !blocks || std::string_view(reinterpret_cast<const char*>(head->bytes().data()), 4) != "HASH") break;
    // The slots fill the table's blocks after its 16-byte header, cut at the file's end.
    const auto slots = file.sub(table + kHashHeaderSize,
                                std::min<std::size_t>(std::size_t{*blocks} * kBlockSize, file.size()) - kHashHeaderSize);
    if (!slots) break;
    for (std::size_t at = 0; at + 8 <= slots->size(); at += 8) {
      const auto hash = *slots->u32(at);
      const auto offset = *slots->u32(at + 4);
      // Free slots and filler marks point at no record. A record reached from two slots is read
      // once.
      if (hash == kFreeSlot || offset == kFreeSlot || offset == kFillerMarks[0] || offset == kFillerMarks[1]) continue;
      if (!records.insert(offset).second) continue;
      if (auto entry = readRecord(file, offset)) index.entries.push_back(std::move(*entry));
    }
    table = file.u32(table + 8).value_or(0);
  }
  // Sorting by offset lists entries in file order, whatever the hash order.
  std::sort(index.entries.begin(), index.entries.end(),
            [](const IeCacheEntry& a, const IeCacheEntry& b) { return a.offset < b.offset; });
  return index;
}

namespace {

void putLe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> withoutIeCacheEntries(std::span<const std::uint8_t> bytes,
                                                              const std::vector<std::uint32_t>& offsets) {
  const auto index = parseIeCacheIndex(bytes);
  if (!index) return std::nullopt;
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  const platform::ByteView file(bytes);
  for (const auto offset : offsets) {
    const auto entry = std::find_if(index->entries.begin(), index->entries.end(),
                                    [&](const IeCacheEntry& e) { return e.offset == offset; });
    // An offset that is not a parsed entry, or lies before the first block, makes the whole call
    // return nullopt.
    if (entry == index->entries.end() || offset < kFirstBlock) return std::nullopt;
    // Every slot of every table that points at the record.
    std::set<std::uint32_t> tables;
    // Slots are read from the original bytes and written into the copy; both hash and offset
    // become the free-slot value that parsing skips.
    for (auto table = file.u32(0x20).value_or(0); table != 0 && tables.insert(table).second;
         table = file.u32(table + 8).value_or(0)) {
      const auto blocks = file.u32(table + 4).value_or(0);
      for (std::size_t at = table + kHashHeaderSize; at + 8 <= table + std::size_t{blocks} * kBlockSize && at + 8 <= out.size();
           at += 8) {
        if (*file.u32(at + 4) == offset) {
          putLe32(out, at, kFreeSlot);
          putLe32(out, at + 4, kFreeSlot);
        }
      }
    }
    // Blocks count from 0x4000, one bit each in the map at 0x250, low bit first. Offset 0x4100 is
    // block 2, so a 3-block record clears bits 2 to 4 of byte 0x250.
    const std::size_t first = (offset - kFirstBlock) / kBlockSize;
    for (std::size_t block = first; block < first + entry->size; ++block) {
      const auto at = kAllocationMap + block / 8;
      if (at < kFirstBlock && at < out.size()) out[at] &= static_cast<std::uint8_t>(~(1u << (block % 8)));
    }
    // The body is overwritten word by word with the first filler mark.
    for (std::size_t at = offset; at + 4 <= offset + std::size_t{entry->size} * kBlockSize; at += 4) {
      putLe32(out, at, kFillerMarks[0]);
    }
    // Counts are read from the copy, so each removal subtracts from what earlier ones left, never
    // going below zero.
    const auto allocated = platform::ByteView(out).u32(kAllocatedBlocks).value_or(0);
    putLe32(out, kAllocatedBlocks, allocated >= entry->size ? allocated - entry->size : 0);
    // Only a record with a file name and a valid directory lowers that directory's file count,
    // held in the first 4 bytes of its 12-byte entry.
    if (!entry->fileName.empty() && entry->directory >= 0 &&
        static_cast<std::size_t>(entry->directory) < index->directories.size()) {
      const std::size_t count = 0x4C + static_cast<std::size_t>(entry->directory) * 12;
      const auto files = platform::ByteView(out).u32(count).value_or(0);
      if (files > 0) putLe32(out, count, files - 1);
    }
  }
  return out;
}

}  // namespace kv::browsers
