/*
 * Reads and appends cells of a hive held in a byte vector. HiveImage checks the base block once,
 * then turns offsets relative to the bins into checked Cells; keyCell, keyName and subkeyList
 * build on cell(), with leaf walking index roots into their leaves. CellWriter grows the same
 * vector by one zeroed bin and writes the bin header. Callers then lay out cells with begin, close
 * the bin with finish, and may mark old cells free. sealBaseBlock comes last, because its checksum
 * covers the base-block fields written before it.
 */
#include "platform/hive_cells.h"

#include <cstdio>
#include <cstring>

#include "platform/hive_base_block.h"
#include "platform/registry_error.h"
#include "platform/text_codec.h"

namespace kv::platform::hive_cells {
namespace {

// Packs two characters the way u16 reads the first two bytes of a list cell, low byte first.
constexpr std::uint16_t signature(char a, char b) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(a) | static_cast<unsigned char>(b) << 8);
}

std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes.at(at)) | static_cast<std::uint32_t>(bytes.at(at + 1)) << 8 |
         static_cast<std::uint32_t>(bytes.at(at + 2)) << 16 | static_cast<std::uint32_t>(bytes.at(at + 3)) << 24;
}

}  // namespace

// 13 bytes of data take 4 + 13 = 17 bytes, rounded up to 24.
std::size_t cellSize(std::size_t data) { return (4 + data + 7) / 8 * 8; }

std::string hexOffset(std::size_t offset) {
  char text[24];
  // 4096 gives "0x1000".
  std::snprintf(text, sizeof text, "0x%zX", offset);
  return text;
}

std::u16string upcaseName(const std::u16string& name) {
  // Plain ASCII, by far the most names, needs no trip through UTF-8.
  std::u16string upper = name;
  for (char16_t& unit : upper) {
    // On the first unit of 0x80 or above, the whole original name, not the partly upcased copy,
    // goes through UTF-8 and foldCase.
    if (unit >= 0x80) return utf8ToUtf16(foldCase(utf16ToUtf8(name)));
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
  }
  return upper;
}

HiveImage::HiveImage(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {
  // A hive needs at least the 4096-byte base block.
  if (bytes.size() < kBinsStart || std::memcmp(bytes.data(), "regf", 4) != 0)
    throw RegistryError("it does not start with a hive's base block");
  bins_ = u32(base_block::kBinsSize);
  // The size check cannot wrap, because bytes.size() >= kBinsStart was checked just before it.
  if (bins_ % kBinAlignment != 0 || bins_ > bytes.size() - kBinsStart)
    throw RegistryError("its base block names " + std::to_string(bins_) + " bytes of bins, the file holds " +
                        std::to_string(bytes.size() - kBinsStart));
}

std::uint16_t HiveImage::u16(std::size_t at) const {
  // `at` is compared first so that `bytes_.size() - at` cannot wrap; u32 and text keep the same
  // order.
  if (at > bytes_.size() || bytes_.size() - at < 2) throw RegistryError("a read past the end at " + hexOffset(at));
  return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
}

std::uint32_t HiveImage::u32(std::size_t at) const {
  if (at > bytes_.size() || bytes_.size() - at < 4) throw RegistryError("a read past the end at " + hexOffset(at));
  return le32(bytes_, at);
}

std::string_view HiveImage::text(std::size_t at, std::size_t length) const {
  if (at > bytes_.size() || bytes_.size() - at < length) throw RegistryError("a read past the end at " + hexOffset(at));
  return {reinterpret_cast<const char*>(bytes_.data() + at), length};
}

Cell HiveImage::cell(std::uint32_t offset, std::size_t minimum, std::string_view what) const {
  const std::string where = std::string(what) + " at offset " + hexOffset(offset);
  // The offset counts from the start of the bins; it must be 8-aligned and leave room for at least
  // an 8-byte cell.
  if (offset % 8 != 0 || offset >= bins_ || bins_ - offset < 8) throw RegistryError(where + " lies outside the bins");
  // A negative size field marks a cell in use: raw -0x60 means a 96-byte cell whose 92 data bytes
  // start at kBinsStart + offset + 4.
  const auto raw = static_cast<std::int32_t>(u32(kBinsStart + offset));
  if (raw >= 0) throw RegistryError(where + " is a free cell");
  // Negating in 64 bits keeps INT32_MIN from overflowing.
  const std::size_t size = static_cast<std::size_t>(-static_cast<std::int64_t>(raw));
  if (size > bins_ - offset) throw RegistryError(where + " runs past the end of the bins");
  // `minimum` counts data only; the size also holds the 4-byte size field.
  if (size < 4 + minimum) throw RegistryError(where + " is too small");
  return {kBinsStart + offset + 4, size - 4};
}

std::uint32_t HiveImage::cellOffsetOfFileOffset(std::size_t fileOffset) const {
  // The inverse of kBinsStart + offset; it only accepts file offsets inside the bins.
  if (fileOffset < kBinsStart || fileOffset - kBinsStart >= bins_)
    throw RegistryError("key at file offset " + hexOffset(fileOffset) + " lies outside the bins");
  return static_cast<std::uint32_t>(fileOffset - kBinsStart);
}

KeyCell HiveImage::keyCell(std::uint32_t offset) const {
  // A minimum of nk::kName puts every fixed field before the name inside the cell; the name length
  // is checked against the rest.
  const Cell c = cell(offset, nk::kName, "key cell");
  if (text(c.at, 2) != "nk") throw RegistryError("key cell at offset " + hexOffset(offset) + " is not one");
  if (u16(c.at + nk::kNameLength) > c.size - nk::kName)
    throw RegistryError("the name of key cell at offset " + hexOffset(offset) + " runs past its cell");
  return {offset, c};
}

std::u16string HiveImage::keyName(const KeyCell& key) const {
  const std::size_t length = u16(key.cell.at + nk::kNameLength);
  const std::string_view stored = text(key.cell.at + nk::kName, length);
  std::u16string name;
  // A compressed name is one byte a character; otherwise it is UTF-16 little-endian, and an odd
  // trailing byte is dropped.
  if (u16(key.cell.at + nk::kFlags) & nk::kCompressedName) {
    for (const char c : stored) name.push_back(static_cast<unsigned char>(c));
  } else {
    for (std::size_t i = 0; i + 1 < stored.size(); i += 2)
      name.push_back(static_cast<char16_t>(static_cast<unsigned char>(stored[i]) |
                                           static_cast<unsigned char>(stored[i + 1]) << 8));
  }
  return name;
}

// Records the list's own cell before its entries. Elements of an "ri" root are read again with
// rootAllowed false, so an "ri" nested in an "ri" has stride 0 and throws; recursion goes at most
// one level deep.
void HiveImage::leaf(std::uint32_t offset, bool rootAllowed, SubkeyList& out) const {
  const Cell c = cell(offset, 4, "subkey list");
  const std::uint16_t kind = u16(c.at);
  const std::size_t count = u16(c.at + 2);
  const bool root = kind == signature('r', 'i');
  // "lf" and "lh" elements are an offset followed by 4 bytes this code does not read; "li" and
  // "ri" elements are the offset alone.
  const std::size_t stride = kind == signature('l', 'f') || kind == signature('l', 'h') ? 8
                             : kind == signature('l', 'i') || (root && rootAllowed)     ? 4
                                                                                        : 0;
  if (stride == 0) throw RegistryError("subkey list at offset " + hexOffset(offset) + " is of no known kind");
  // c.size is at least 4 because cell() was asked for a 4-byte minimum, so the subtraction cannot
  // wrap.
  if (count * stride > c.size - 4)
    throw RegistryError("subkey list at offset " + hexOffset(offset) + " names more keys than its cell holds");
  out.cells.push_back(offset);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t element = u32(c.at + 4 + stride * i);
    if (root) {
      leaf(element, false, out);
      continue;
    }
    const KeyCell child = keyCell(element);
    // Every child is checked as a key cell and upcased, so one damaged subkey makes the whole list
    // throw.
    out.entries.push_back({element, upcaseName(keyName(child))});
  }
}

SubkeyList HiveImage::subkeyList(const KeyCell& key) const {
  SubkeyList list;
  const std::uint32_t count = u32(key.cell.at + nk::kSubkeys);
  // With no subkeys the list offset is never read, so it may hold kNoCell.
  if (count == 0) return list;
  leaf(u32(key.cell.at + nk::kSubkeyList), true, list);
  if (list.entries.size() != count)
    throw RegistryError("the subkey list of key cell at offset " + hexOffset(key.offset) + " holds " +
                        std::to_string(list.entries.size()) + " keys, the key says " + std::to_string(count));
  return list;
}

CellWriter::CellWriter(std::vector<std::uint8_t>& bytes, std::uint32_t binOffset, std::size_t binSize, FileTime now)
    : bytes_(bytes), binOffset_(binOffset), binSize_(binSize), now_(now) {
  // Anything after the bins the base block names is not part of the hive.
  bytes_.resize(kBinsStart + binOffset);
  // The appended bytes are zero, so any bin-header and cell fields left unwritten read as 0.
  bytes_.resize(kBinsStart + binOffset + binSize, 0);
  const std::size_t at = kBinsStart + binOffset;
  text(at, "hbin");
  // The bin header holds its own offset from the start of the bins, its size, and at 0x14 the
  // time.
  u32(at + 4, binOffset);
  u32(at + 8, static_cast<std::uint32_t>(binSize));
  u64(at + 0x14, now);
}

std::size_t CellWriter::begin(std::uint32_t offset, std::size_t size) {
  // The size is stored negated to mark the cell in use; 24 becomes 0xFFFFFFE8. `size` should come
  // from cellSize so the cells stay 8-aligned.
  u32(kBinsStart + offset, static_cast<std::uint32_t>(-static_cast<std::int32_t>(size)));
  return kBinsStart + offset + 4;
}

void CellWriter::finish(std::size_t end) {
  const std::size_t binEnd = binOffset_ + binSize_;
  // A positive size marks free space: for a bin at 0x2000 of 0x1000 bytes, end 0x2F80 leaves a
  // free cell of 0x80. When end reaches the bin's end, nothing is written.
  if (end < binEnd) u32(kBinsStart + end, static_cast<std::uint32_t>(binEnd - end));
}

void CellWriter::freeCell(std::uint32_t offset) {
  const std::size_t at = kBinsStart + offset;
  const auto raw = static_cast<std::int32_t>(le32(bytes_, at));
  // A cell in use gets its size made positive, which frees it; a free cell is left as it is. The
  // offset counts from the start of the bins.
  if (raw < 0) u32(at, static_cast<std::uint32_t>(-raw));
}

// at() throws std::out_of_range for a write past the vector, as do the other writers.
void CellWriter::u8(std::size_t at, std::uint8_t value) { bytes_.at(at) = value; }

void CellWriter::u16(std::size_t at, std::uint16_t value) {
  for (int i = 0; i < 2; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void CellWriter::u32(std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void CellWriter::u64(std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void CellWriter::text(std::size_t at, std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(value[i]);
}

void CellWriter::sealBaseBlock() {
  namespace bb = base_block;
  u32(bb::kBinsSize, static_cast<std::uint32_t>(binOffset_ + binSize_));
  // The new number comes from the first sequence field, and both fields get it.
  const std::uint32_t sequence = le32(bytes_, bb::kSequence1) + 1;
  u32(bb::kSequence1, sequence);
  u32(bb::kSequence2, sequence);
  u64(bb::kTimestamp, now_);
  // Must come after every other base-block write, since the checksum covers them.
  u32(bb::kChecksum, bb::checksum(bytes_));
}

}  // namespace kv::platform::hive_cells
