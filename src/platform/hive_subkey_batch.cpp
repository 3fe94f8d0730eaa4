/*
 * Writes a batch of new, empty subkeys under one parent directly into a hive image. The names are
 * checked and deduplicated first. Offsets are then laid out for the key cells, for "lh" leaves
 * holding the whole sorted subkey list and, when there is more than one leaf, for an "ri" root.
 * Each check that can throw runs before the CellWriter is created. After the cells are written,
 * the parent's count, list, longest-name field and time, and the security cell's reference count,
 * are updated.
 */
#include "platform/hive_subkey_batch.h"

#include <algorithm>
#include <unordered_set>

#include "platform/hive_cells.h"
#include "platform/registry_error.h"
#include "platform/text_codec.h"

namespace kv::platform {
namespace {

using namespace hive_cells;

// Windows splits a long subkey list into leaves under an index root; a
// leaf of this many keys stays small enough to rewrite quickly.
constexpr std::size_t kMaxLeafKeys = 500;
// The limit counts UTF-16 units, not bytes.
constexpr std::size_t kMaxNameUnits = 255;

// Windows hashes the upcased name, one UTF-16 unit at a time.
std::uint32_t nameHash(const std::u16string& upper) {
  std::uint32_t hash = 0;
  // The hash wraps modulo 2^32. For "AB" it is 65 × 37 + 66 = 2471.
  for (const char16_t unit : upper) hash = hash * 37 + unit;
  return hash;
}

bool isLatin1(const std::u16string& name) {
  // A name whose every unit fits in one byte is stored compressed, one byte per unit.
  return std::all_of(name.begin(), name.end(), [](char16_t unit) { return unit <= 0xFF; });
}

struct NewKey {
  std::u16string name;
  std::u16string upper;
  bool compressed = false;
  std::uint32_t offset = 0;
};

std::vector<NewKey> freshNames(const std::vector<std::string>& names, const std::vector<SubkeyEntry>& existing) {
  // Seeding the set with the parent's upcased names makes both existing names and repeats within
  // the batch drop out; within the batch, the first spelling is kept.
  std::unordered_set<std::u16string> taken;
  for (const auto& child : existing) taken.insert(child.upper);
  std::vector<NewKey> fresh;
  for (const auto& name : names) {
    NewKey key{utf8ToUtf16(name), {}, false, 0};
    // A bad name throws here, before any byte of the hive is written.
    if (key.name.empty() || key.name.size() > kMaxNameUnits || key.name.find(u'\\') != std::u16string::npos)
      throw RegistryError("bad key name \"" + name + "\"");
    key.upper = upcaseName(key.name);
    if (!taken.insert(key.upper).second) continue;
    key.compressed = isLatin1(key.name);
    fresh.push_back(std::move(key));
  }
  return fresh;
}

std::size_t nameBytes(const NewKey& key) { return key.compressed ? key.name.size() : 2 * key.name.size(); }

// The leaves of `count` keys: as few as hold them, filled evenly.
std::vector<std::size_t> leafSizes(std::size_t count) {
  // For example, 1001 keys need 3 leaves, sized 334, 334 and 333: the first count % leaves leaves
  // take one extra key.
  const std::size_t leaves = (count + kMaxLeafKeys - 1) / kMaxLeafKeys;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < leaves; ++i) sizes.push_back(count / leaves + (i < count % leaves ? 1 : 0));
  return sizes;
}

void writeKeyCell(CellWriter& out, const NewKey& key, std::uint32_t parent, std::uint32_t security, FileTime now) {
  // The cell is the fixed part plus the name bytes. Every list of the new key stays empty, and the
  // key shares its parent's security cell.
  const std::size_t at = out.begin(key.offset, cellSize(nk::kName + nameBytes(key)));
  out.text(at, "nk");
  out.u16(at + nk::kFlags, key.compressed ? nk::kCompressedName : 0);
  out.u64(at + nk::kWritten, now);
  out.u32(at + nk::kParent, parent);
  out.u32(at + nk::kSubkeyList, kNoCell);
  out.u32(at + nk::kVolatileList, kNoCell);
  out.u32(at + nk::kValueList, kNoCell);
  out.u32(at + nk::kSecurity, security);
  out.u32(at + nk::kClass, kNoCell);
  out.u16(at + nk::kNameLength, static_cast<std::uint16_t>(nameBytes(key)));
  for (std::size_t i = 0; i < key.name.size(); ++i) {
    if (key.compressed) {
      out.u8(at + nk::kName + i, static_cast<std::uint8_t>(key.name[i]));
    } else {
      out.u16(at + nk::kName + 2 * i, key.name[i]);
    }
  }
}

}  // namespace

std::size_t addSubkeysToImage(std::vector<std::uint8_t>& hive, std::size_t parent,
                              const std::vector<std::string>& names, FileTime now) {
  const HiveImage image(hive);
  const std::uint32_t parentCell = image.cellOffsetOfFileOffset(parent);
  const KeyCell key = image.keyCell(parentCell);
  const SubkeyList existing = image.subkeyList(key);
  const std::uint32_t security = image.u32(key.cell.at + nk::kSecurity);
  const Cell securityCell = image.cell(security, sk::kDescriptor, "security cell");
  if (image.text(securityCell.at, 2) != "sk")
    throw RegistryError("the security cell at offset " + hexOffset(security) + " of key cell " + hexOffset(parentCell) +
                        " is not one");
  const std::uint32_t references = image.u32(securityCell.at + sk::kReferences);

  std::vector<NewKey> fresh = freshNames(names, existing.entries);
  if (fresh.empty()) return 0;
  // Each new key adds one reference to the shared security cell, so the sum must not pass
  // UINT32_MAX.
  if (references > UINT32_MAX - fresh.size())
    throw RegistryError("the security cell at offset " + hexOffset(security) + " is used too often");

  // The new bin: the key cells, then the leaves, then the index root.
  const std::uint32_t bin = image.binsSize();
  // The cursor counts in cell offsets, which are the values the leaves and the parent store.
  std::size_t cursor = bin + kBinHeaderSize;
  std::uint16_t longest = 0;
  for (auto& k : fresh) {
    k.offset = static_cast<std::uint32_t>(cursor);
    cursor += cellSize(nk::kName + nameBytes(k));
    // The longest-name field counts UTF-16 bytes even for a compressed name: "Run" gives 6.
    longest = std::max(longest, static_cast<std::uint16_t>(2 * k.name.size()));
  }
  std::vector<SubkeyEntry> all = existing.entries;
  for (const auto& k : fresh) all.push_back({k.offset, k.upper});
  // A leaf must hold its keys in upcased order. Sorting the merged list and cutting it into
  // consecutive runs keeps each leaf, and the sequence of leaves, in order.
  std::sort(all.begin(), all.end(), [](const SubkeyEntry& a, const SubkeyEntry& b) { return a.upper < b.upper; });
  const std::vector<std::size_t> leaves = leafSizes(all.size());
  std::vector<std::uint32_t> leafOffsets;
  for (const std::size_t size : leaves) {
    leafOffsets.push_back(static_cast<std::uint32_t>(cursor));
    cursor += cellSize(4 + 8 * size);
  }
  const std::uint32_t rootOffset = static_cast<std::uint32_t>(cursor);
  // A single leaf serves as the list itself, so space for the root is taken only when there are
  // several leaves.
  if (leaves.size() > 1) cursor += cellSize(4 + 4 * leaves.size());
  const std::size_t binSize = (cursor - bin + kBinAlignment - 1) / kBinAlignment * kBinAlignment;
  if (bin + binSize > kMaxBinsSize) throw RegistryError("the hive would grow past its largest size");

  CellWriter out(hive, bin, binSize, now);
  for (const auto& k : fresh) writeKeyCell(out, k, parentCell, security, now);
  std::size_t next = 0;
  for (std::size_t leaf = 0; leaf < leaves.size(); ++leaf) {
    const std::size_t at = out.begin(leafOffsets[leaf], cellSize(4 + 8 * leaves[leaf]));
    out.text(at, "lh");
    out.u16(at + 2, static_cast<std::uint16_t>(leaves[leaf]));
    for (std::size_t i = 0; i < leaves[leaf]; ++i, ++next) {
      out.u32(at + 4 + 8 * i, all[next].offset);
      out.u32(at + 8 + 8 * i, nameHash(all[next].upper));
    }
  }
  if (leaves.size() > 1) {
    const std::size_t at = out.begin(rootOffset, cellSize(4 + 4 * leaves.size()));
    out.text(at, "ri");
    out.u16(at + 2, static_cast<std::uint16_t>(leaves.size()));
    for (std::size_t i = 0; i < leaves.size(); ++i) out.u32(at + 4 + 4 * i, leafOffsets[i]);
  }
  out.finish(cursor);

  // The old leaves and root are freed only after the new list has been written in full.
  for (const std::uint32_t cell : existing.cells) out.freeCell(cell);
  out.u32(key.cell.at + nk::kSubkeys, static_cast<std::uint32_t>(all.size()));
  out.u32(key.cell.at + nk::kSubkeyList, leaves.size() > 1 ? rootOffset : leafOffsets.front());
  // The upper half of the longest-name field holds flags of newer Windows.
  const std::uint32_t maxName = image.u32(key.cell.at + nk::kMaxNameLength);
  out.u32(key.cell.at + nk::kMaxNameLength,
          (maxName & 0xFFFF0000U) | std::max<std::uint32_t>(maxName & 0xFFFF, longest));
  out.u64(key.cell.at + nk::kWritten, now);
  // The count rises by exactly the number of new key cells that point to this security cell.
  out.u32(securityCell.at + sk::kReferences, references + static_cast<std::uint32_t>(fresh.size()));
  out.sealBaseBlock();
  return fresh.size();
}

}  // namespace kv::platform
