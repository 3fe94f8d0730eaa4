/*
 * Builds a complete two-page hive image in memory: a base block, then one bin holding the root key
 * cell, its security cell and a free cell filling the rest. The security descriptor is assembled
 * in a separate buffer first, because the cell sizes and offsets depend on its length. The file is
 * written only when it does not exist yet; it is then made owner-only, and any failed write or
 * permission change removes it.
 */
#include "platform/hive_create.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/hive_base_block.h"
#include "platform/registry_error.h"

namespace kv::platform {
namespace {

constexpr std::size_t kBaseBlockSize = 0x1000;
constexpr std::size_t kBinSize = 0x1000;
constexpr std::size_t kBinHeaderSize = 0x20;
constexpr std::size_t kNkFixedSize = 80;  // nk cell up to its name
constexpr std::uint16_t kRootKeyFlags = 0x2C;  // hive entry, no delete, compressed name

// A fixed-size, zero-filled buffer; at() turns a write outside it into std::out_of_range instead
// of memory damage.
class Bytes {
 public:
  explicit Bytes(std::size_t size) : b_(size, 0) {}
  void u8(std::size_t at, std::uint8_t v) { b_.at(at) = v; }
  void u16(std::size_t at, std::uint16_t v) {
    for (int i = 0; i < 2; ++i) b_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void u32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void u64(std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void bytes(std::size_t at, const std::vector<std::uint8_t>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) b_.at(at + i) = v[i];
  }
  void text(std::size_t at, std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) b_.at(at + i) = static_cast<std::uint8_t>(s[i]);
  }
  const std::vector<std::uint8_t>& data() const { return b_; }

 private:
  std::vector<std::uint8_t> b_;
};

std::uint64_t fileTimeNow() {
  using namespace std::chrono;
  // Equals 11,644,473,600 seconds times 10,000,000.
  constexpr std::uint64_t kEpochDiff = 116444736000000000ULL;  // 1601 -> 1970 in 100 ns
  auto ticks = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
  return kEpochDiff + static_cast<std::uint64_t>(ticks);
}

std::vector<std::uint8_t> sid(std::uint8_t authority, std::vector<std::uint32_t> subAuthorities) {
  // A revision byte of 1, the count of sub-authorities, a six-byte big-endian authority with only
  // its last byte set, then each sub-authority little-endian; sid(5, {18}) is 12 bytes.
  std::vector<std::uint8_t> s{1, static_cast<std::uint8_t>(subAuthorities.size()), 0, 0, 0, 0, 0, authority};
  for (auto sub : subAuthorities)
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<std::uint8_t>(sub >> (8 * i)));
  return s;
}

// Self-relative descriptor: owner Administrators, group SYSTEM, and an
// inheritable DACL giving SYSTEM and Administrators full control and
// Everyone read access, the usual rights on a hive's root key.
std::vector<std::uint8_t> defaultSecurityDescriptor() {
  const auto system = sid(5, {18});
  const auto admins = sid(5, {32, 544});
  const auto everyone = sid(1, {0});
  struct Ace {
    std::uint32_t mask;
    const std::vector<std::uint8_t>* who;
  };
  const Ace aces[] = {{0xF003F, &system}, {0xF003F, &admins}, {0x20019, &everyone}};

  // ACL header: revision 2, then a size and an ACE count filled in once every ACE is appended.
  std::vector<std::uint8_t> acl{2, 0, 0, 0, 0, 0, 0, 0};
  for (const auto& ace : aces) {
    const auto size = static_cast<std::uint16_t>(8 + ace.who->size());
    // Each ACE has type 0, flags 0x03 and a size of 8 plus its SID: 20 for the 12-byte SYSTEM SID,
    // 24 for the 16-byte Administrators SID.
    acl.insert(acl.end(), {0, 0x03, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8)});
    for (int i = 0; i < 4; ++i) acl.push_back(static_cast<std::uint8_t>(ace.mask >> (8 * i)));
    acl.insert(acl.end(), ace.who->begin(), ace.who->end());
  }
  // 8 + 20 + 24 + 20 gives a 72-byte ACL.
  acl[2] = static_cast<std::uint8_t>(acl.size());
  acl[3] = static_cast<std::uint8_t>(acl.size() >> 8);
  acl[4] = static_cast<std::uint8_t>(std::size(aces));

  // The DACL sits at 20, the owner at 92 and the group at 108, giving a 120-byte descriptor.
  constexpr std::uint32_t kHeader = 20;
  const auto daclAt = kHeader;
  const auto ownerAt = static_cast<std::uint32_t>(daclAt + acl.size());
  const auto groupAt = static_cast<std::uint32_t>(ownerAt + admins.size());
  Bytes sd(groupAt + system.size());
  sd.u8(0, 1);
  sd.u16(2, 0x8004);  // self-relative, DACL present
  sd.u32(4, ownerAt);
  sd.u32(8, groupAt);
  // A SACL offset of 0 means there is none.
  sd.u32(12, 0);
  sd.u32(16, daclAt);
  sd.bytes(daclAt, acl);
  sd.bytes(ownerAt, admins);
  sd.bytes(groupAt, system);
  return sd.data();
}

std::size_t align8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

}  // namespace

void createEmptyHive(const std::filesystem::path& file, std::string_view rootName) {
  // A bad name is rejected before anything is built or written.
  if (rootName.empty() || rootName.size() > 255)
    throw RegistryError("cannot create hive " + file.string() + ": bad root key name");
  const std::uint64_t now = fileTimeNow();
  Bytes hive(kBaseBlockSize + kBinSize);

  const std::size_t nkRel = kBinHeaderSize;
  // For "ROOT": the nk cell is 80 + 4 = 84 bytes, rounded to 88, so sk is at 0x20 + 88 = 120. The
  // 120-byte descriptor makes the sk cell 144 bytes, so the free cell starts at 264 and is 4096 -
  // 264 = 3832 bytes long.
  const std::size_t nkSize = align8(kNkFixedSize + rootName.size());
  const std::size_t skRel = nkRel + nkSize;
  const auto descriptor = defaultSecurityDescriptor();
  const std::size_t skSize = align8(24 + descriptor.size());
  const std::size_t freeRel = skRel + skSize;

  // Base block.
  hive.text(0x00, "regf");
  // Both sequence numbers are equal, so the base block reads as consistent.
  hive.u32(0x04, 1);
  hive.u32(0x08, 1);
  hive.u64(0x0C, now);
  hive.u32(0x14, 1);
  hive.u32(0x18, 5);
  hive.u32(0x1C, 0);
  hive.u32(0x20, 1);
  // The root cell's offset, counted from the start of the bins.
  hive.u32(0x24, static_cast<std::uint32_t>(nkRel));
  // The bins are exactly the one bin written below.
  hive.u32(0x28, static_cast<std::uint32_t>(kBinSize));
  hive.u32(0x2C, 1);
  // Written once every other base-block field is set; checksum stops before this field.
  hive.u32(base_block::kChecksum, base_block::checksum(hive.data()));

  // The first bin.
  const std::size_t bin = kBaseBlockSize;
  hive.text(bin, "hbin");
  hive.u32(bin + 4, 0);
  hive.u32(bin + 8, static_cast<std::uint32_t>(kBinSize));
  hive.u64(bin + 0x14, now);

  // Root key.
  const std::size_t nk = bin + nkRel;
  // Offsets here count from the size field, 4 more than the nk:: constants: flags at nk + 6 is
  // nk::kFlags 0x02, and the name at nk + 80 is nk::kName 0x4C. The subkey count stays 0.
  hive.u32(nk, static_cast<std::uint32_t>(-static_cast<std::int32_t>(nkSize)));
  hive.text(nk + 4, "nk");
  // The flags include nk::kCompressedName, matching the one-byte-per-character name written at nk
  // + 80.
  hive.u16(nk + 6, kRootKeyFlags);
  hive.u64(nk + 8, now);
  hive.u32(nk + 20, 0);            // parent
  hive.u32(nk + 32, 0xFFFFFFFF);   // subkey list
  hive.u32(nk + 36, 0xFFFFFFFF);   // volatile subkey list
  hive.u32(nk + 44, 0xFFFFFFFF);   // value list
  hive.u32(nk + 48, static_cast<std::uint32_t>(skRel));
  hive.u32(nk + 52, 0xFFFFFFFF);   // class name
  hive.u16(nk + 76, static_cast<std::uint16_t>(rootName.size()));
  hive.text(nk + 80, rootName);

  // Security cell, alone in its ring.
  const std::size_t sk = bin + skRel;
  hive.u32(sk, static_cast<std::uint32_t>(-static_cast<std::int32_t>(skSize)));
  hive.text(sk + 4, "sk");
  // Both ring links point at this cell itself; the reference count of 1 at sk + 16 is
  // sk::kReferences plus 4.
  hive.u32(sk + 8, static_cast<std::uint32_t>(skRel));
  hive.u32(sk + 12, static_cast<std::uint32_t>(skRel));
  hive.u32(sk + 16, 1);
  hive.u32(sk + 20, static_cast<std::uint32_t>(descriptor.size()));
  hive.bytes(sk + 24, descriptor);

  // The rest of the bin is one free cell.
  hive.u32(bin + freeRel, static_cast<std::uint32_t>(kBinSize - freeRel));

  std::error_code ec;
  // The existence check runs after the image is built, so a bad name or layout throws before the
  // file system is touched.
  if (std::filesystem::exists(file, ec))
    throw RegistryError("cannot create hive " + file.string() + ": the file exists");
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(hive.data().data()), static_cast<std::streamsize>(hive.data().size()));
    // Flushing before testing the stream lets a failed write show up in its state.
    out.flush();
    if (out) {
      out.close();
      // Hives hold users' settings and secrets: private to their owner.
      std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
      if (!ec) return;
    }
  }
  // Reached after a failed write or a failed permission change; the partial file is removed before
  // throwing.
  std::filesystem::remove(file, ec);
  throw RegistryError("cannot create hive " + file.string() + ": write failed");
}

}  // namespace kv::platform
