// The cells of a hive file read and written in place: key cells, their
// subkey lists in every form Windows writes (lf, lh, li, and ri over those),
// and new bins appended at the end. Every offset read from the hive is
// checked against the bins before it is followed; a bad one throws
// RegistryError naming the cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_time.h"

namespace kv::platform::hive_cells {

inline constexpr std::size_t kBinsStart = 0x1000;  // after the base block
inline constexpr std::size_t kBinHeaderSize = 0x20;
inline constexpr std::size_t kBinAlignment = 0x1000;
inline constexpr std::size_t kMaxBinsSize = 0x7FFFF000;
inline constexpr std::uint32_t kNoCell = 0xFFFFFFFF;

// Fields of a key cell ("nk"), from the start of its data.
namespace nk {
inline constexpr std::size_t kFlags = 0x02;
inline constexpr std::size_t kWritten = 0x04;
inline constexpr std::size_t kParent = 0x10;
inline constexpr std::size_t kSubkeys = 0x14;
inline constexpr std::size_t kSubkeyList = 0x1C;
inline constexpr std::size_t kVolatileList = 0x20;
inline constexpr std::size_t kValueList = 0x28;
inline constexpr std::size_t kSecurity = 0x2C;
inline constexpr std::size_t kClass = 0x30;
inline constexpr std::size_t kMaxNameLength = 0x34;
inline constexpr std::size_t kNameLength = 0x48;
inline constexpr std::size_t kName = 0x4C;
inline constexpr std::uint16_t kCompressedName = 0x0020;  // Latin-1, one byte a character
}  // namespace nk

// Fields of a security cell ("sk").
namespace sk {
inline constexpr std::size_t kReferences = 0x0C;
inline constexpr std::size_t kDescriptor = 0x14;
}  // namespace sk

// The data of a cell in use: its file offset and length.
struct Cell {
  std::size_t at = 0;
  std::size_t size = 0;
};

struct KeyCell {
  std::uint32_t offset = 0;  // from the start of the bins
  Cell cell;
};

struct SubkeyEntry {
  std::uint32_t offset = 0;  // of the subkey's key cell
  std::u16string upper;      // its name upcased, as Windows sorts and compares
};

struct SubkeyList {
  std::vector<SubkeyEntry> entries;
  std::vector<std::uint32_t> cells;  // the list's own cells: the index root and its leaves
};

// The size a cell of `data` bytes takes: its size field and the data,
// rounded up to 8.
std::size_t cellSize(std::size_t data);
std::string hexOffset(std::size_t offset);
// Every UTF-16 unit upcased on its own, as Windows compares key names.
std::u16string upcaseName(const std::u16string& name);

// Reads a whole hive file. The bytes are not copied: the owner keeps them
// alive and unchanged in size while this is used for reading.
class HiveImage {
 public:
  // Throws when the base block is not a hive's or names more bins than there
  // are.
  explicit HiveImage(const std::vector<std::uint8_t>& bytes);

  std::uint32_t binsSize() const { return bins_; }
  std::uint16_t u16(std::size_t at) const;
  std::uint32_t u32(std::size_t at) const;
  std::string_view text(std::size_t at, std::size_t length) const;

  // The cell in use at `offset` (from the start of the bins) with at least
  // `minimum` bytes of data; `what` names it in the error.
  Cell cell(std::uint32_t offset, std::size_t minimum, std::string_view what) const;
  std::uint32_t cellOffsetOfFileOffset(std::size_t fileOffset) const;
  KeyCell keyCell(std::uint32_t offset) const;
  // The key's name as stored, Latin-1 widened.
  std::u16string keyName(const KeyCell& key) const;
  // Every subkey the key lists; throws when the list is damaged or holds
  // another number of keys than the key says.
  SubkeyList subkeyList(const KeyCell& key) const;

 private:
  void leaf(std::uint32_t offset, bool rootAllowed, SubkeyList& out) const;

  const std::vector<std::uint8_t>& bytes_;
  std::uint32_t bins_ = 0;
};

// Writes into a hive file one new bin at the end of its bins, then the cells
// already there and the base block. Only the constructor changes the size.
class CellWriter {
 public:
  // Appends a bin of `binSize` bytes (a multiple of 4096) at `binOffset`,
  // the present end of the bins; the hive must be checked by HiveImage first.
  CellWriter(std::vector<std::uint8_t>& bytes, std::uint32_t binOffset, std::size_t binSize, FileTime now);

  // Marks `size` bytes at `offset` (inside the new bin) as a cell in use;
  // returns the file offset of its data.
  std::size_t begin(std::uint32_t offset, std::size_t size);
  // The rest of the new bin from `end` on becomes one free cell.
  void finish(std::size_t end);
  void freeCell(std::uint32_t offset);

  void u8(std::size_t at, std::uint8_t value);
  void u16(std::size_t at, std::uint16_t value);
  void u32(std::size_t at, std::uint32_t value);
  void u64(std::size_t at, std::uint64_t value);
  void text(std::size_t at, std::string_view value);

  // New bins size and time, both sequence numbers one further, and the
  // checksum.
  void sealBaseBlock();

 private:
  std::vector<std::uint8_t>& bytes_;
  std::uint32_t binOffset_;
  std::size_t binSize_;
  FileTime now_;
};

}  // namespace kv::platform::hive_cells
