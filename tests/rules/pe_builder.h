// Small Portable Executable files made by the tests themselves: sections,
// an entry point, exports and a resource tree, laid out the way linkers do
// (file alignment 0x200, each section at its own 64 KiB of address space).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kv::test {

using Bytes = std::vector<std::uint8_t>;
// A resource type or name: a number or a text.
using ResourceKey = std::variant<std::uint32_t, std::string>;

// Copies each char of text as one byte with no terminator, so bytesOf("hello data") is exactly ten
// bytes.
inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Writes the low 16 bits of v little-endian at byte `at`. A write past the end first zero-grows
// out, so writing at out.size() appends.
inline void put16(Bytes& out, std::size_t at, std::uint32_t v) {
  if (out.size() < at + 2) out.resize(at + 2);
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Two 16-bit halves, low half first, so 0x00004550 lands as 50 45 00 00.
inline void put32(Bytes& out, std::size_t at, std::uint32_t v) {
  put16(out, at, v & 0xffff);
  put16(out, at + 2, v >> 16);
}
inline void append16(Bytes& out, std::uint32_t v) { put16(out, out.size(), v); }
inline void append32(Bytes& out, std::uint32_t v) { put32(out, out.size(), v); }
// Each byte becomes one 16-bit unit with a zero high byte, so only 7-bit text turns into proper
// UTF-16. No terminator is added.
inline void appendUtf16(Bytes& out, const std::string& ascii) {
  for (char c : ascii) append16(out, static_cast<std::uint8_t>(c));
}
// An empty buffer, or one already on a boundary, is left unchanged.
inline void pad(Bytes& out, std::size_t alignment) {
  while (out.size() % alignment) out.push_back(0);
}

// A version resource (VS_VERSIONINFO) with fixed info 1.2.3.4 and one
// string table holding `fields` in order.
inline Bytes versionResource(const std::vector<std::pair<std::string, std::string>>& fields) {
  // One block: length, value length, type, key, value, children.
  const auto block = [](const std::string& key, const Bytes& value, std::uint32_t valueLength, std::uint32_t type,
                        const std::vector<Bytes>& children) {
    // Six zero bytes reserve the header: total length, value length and type. They are filled once
    // the block's full size is known.
    Bytes out(6, 0);
    appendUtf16(out, key);
    append16(out, 0);
    // The value and each child start on a four-byte boundary, measured from the start of this
    // block.
    pad(out, 4);
    out.insert(out.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
      pad(out, 4);
      out.insert(out.end(), child.begin(), child.end());
    }
    // The length covers the key, the value and the children with the padding between them. It does
    // not cover padding after the last child, which the parent adds.
    put16(out, 0, static_cast<std::uint32_t>(out.size()));
    put16(out, 2, valueLength);
    put16(out, 4, type);
    return out;
  };
  std::vector<Bytes> strings;
  for (const auto& [name, text] : fields) {
    Bytes value;
    appendUtf16(value, text);
    append16(value, 0);
    // For text values the value length counts 16-bit characters including the terminator. For
    // example, "Thing" gives 6, while the value takes 12 bytes.
    strings.push_back(block(name, value, static_cast<std::uint32_t>(text.size() + 1), 1, {}));
  }
  Bytes fixed;
  // A leading signature word comes first. Then 0x10002 and 0x30004 are written twice; they carry
  // 1.2 and 3.4 in their high and low halves. The rest up to 52 bytes stays zero.
  for (std::uint32_t v : {0xfeef04bdu, 0x10000u, 0x10002u, 0x30004u, 0x10002u, 0x30004u}) append32(fixed, v);
  fixed.resize(52, 0);
  const Bytes table = block("040904B0", {}, 0, 1, strings);
  const Bytes stringInfo = block("StringFileInfo", {}, 0, 1, {table});
  // Unlike the strings, the root's value length 52 counts bytes, and its type is 0.
  return block("VS_VERSION_INFO", fixed, 52, 0, {stringInfo});
}

// An icon group (GRPICONDIR) naming one 16x16 image by its resource id.
inline Bytes iconGroup(std::uint16_t iconId, std::uint32_t imageSize) {
  Bytes out;
  // A zero word, type 1 and an entry count of 1, followed by the single 14-byte entry.
  for (std::uint32_t v : {0u, 1u, 1u}) append16(out, v);
  out.insert(out.end(), {16, 16, 0, 0});
  append16(out, 1);
  append16(out, 32);
  append32(out, imageSize);
  append16(out, iconId);
  return out;
}

// The setters only store, so their order does not matter; build() does all layout in one pass and
// can run any number of times.
class PeBuilder {
 public:
  PeBuilder& pe64(bool on = true) {
    pe64_ = on;
    return *this;
  }
  // Call order fixes each section's index, and with it its address and its place in the file.
  PeBuilder& section(const std::string& name, Bytes raw) {
    sections_.push_back({name, std::move(raw)});
    return *this;
  }
  // The entry point: `offset` bytes into the named section.
  PeBuilder& entryPoint(const std::string& sectionName, std::uint32_t offset) {
    // The name is matched only in build(), so it may be set before its section exists. With no
    // match, the entry point is 0.
    entrySection_ = sectionName;
    entryOffset_ = offset;
    return *this;
  }
  PeBuilder& exports(std::vector<std::string> names) {
    exports_ = std::move(names);
    return *this;
  }
  // A repeated type, name and language replaces the earlier data.
  PeBuilder& resource(ResourceKey type, ResourceKey name, Bytes data, std::uint32_t language = 0x409) {
    resources_[Key{type}][Key{name}][language] = std::move(data);
    return *this;
  }

  Bytes build() const {
    // Works on a copy, so the generated .edata and .rsrc never enter sections_, and a second build
    // gives the same bytes.
    std::vector<std::pair<std::string, Bytes>> all = sections_;
    // Index 0 maps to 0x1000 and index 2 to 0x21000, so each section gets its own 64 KiB slot.
    const auto va = [](std::size_t index) { return static_cast<std::uint32_t>(0x1000 + index * 0x10000); };
    std::uint32_t exportRva = 0, exportSize = 0, resourceRva = 0, resourceSize = 0;
    if (!exports_.empty()) {
      // The generated sections follow the caller's. With .text and .data, exports get index 2, at
      // address 0x21000.
      exportRva = va(all.size());
      all.push_back({".edata", exportSection(exportRva)});
      exportSize = static_cast<std::uint32_t>(all.back().second.size());
    }
    if (!resources_.empty()) {
      resourceRva = va(all.size());
      all.push_back({".rsrc", resourceSection(resourceRva)});
      resourceSize = static_cast<std::uint32_t>(all.back().second.size());
    }

    // The optional header is 224 bytes for PE32 and 240 for PE32+.
    const std::size_t optionalSize = pe64_ ? 240 : 224;
    // 0x40 for the DOS header, 4 signature bytes and a 20-byte file header. For PE32 that gives 64
    // + 24 + 224 = 312.
    const std::size_t tableAt = 0x40 + 4 + 20 + optionalSize;
    // Four section headers end the table at 472 (PE32) or 488 (PE32+); both round up to 0x200.
    const std::size_t headers = align(tableAt + 40 * all.size(), 0x200);
    Bytes out(headers, 0);
    put16(out, 0, 0x5a4d);
    put32(out, 0x3c, 0x40);
    put32(out, 0x40, 0x00004550);
    put16(out, 0x44, pe64_ ? 0x8664 : 0x14c);
    put16(out, 0x46, static_cast<std::uint32_t>(all.size()));
    put16(out, 0x54, static_cast<std::uint32_t>(optionalSize));
    put16(out, 0x56, pe64_ ? 0x22 : 0x102);
    const std::size_t opt = 0x58;
    put16(out, opt, pe64_ ? 0x20b : 0x10b);
    std::uint32_t entry = 0;
    // The loop does not stop at a match, so the last matching section wins. For the sample, .text
    // offset 1 gives 0x1001.
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].first == entrySection_) entry = va(i) + entryOffset_;
    put32(out, opt + 16, entry);
    // PE32 holds a 32-bit image base at offset 28. PE32+ has an eight-byte field at 24, whose
    // upper half stays zero.
    put32(out, opt + (pe64_ ? 24 : 28), 0x400000);
    put32(out, opt + 32, 0x1000);
    put32(out, opt + 36, 0x200);
    put16(out, opt + 40, 5);
    put16(out, opt + 48, 5);
    // The image size is the address the next section would get.
    put32(out, opt + 56, va(all.size()));
    put32(out, opt + 60, static_cast<std::uint32_t>(headers));
    put16(out, opt + 68, 2);
    // The data directory count sits at 92 or 108. Eight-byte address/size pairs follow it: exports
    // in the first pair, resources in the third.
    const std::size_t count = opt + (pe64_ ? 108 : 92);
    put32(out, count, 16);
    put32(out, count + 4, exportRva);
    put32(out, count + 8, exportSize);
    put32(out, count + 4 + 16, resourceRva);
    put32(out, count + 4 + 20, resourceSize);

    for (std::size_t i = 0; i < all.size(); ++i) {
      const auto& [name, raw] = all[i];
      const std::size_t at = tableAt + 40 * i;
      // Names longer than eight bytes are cut, and an eight-byte name has no terminator.
      std::copy_n(name.begin(), std::min<std::size_t>(8, name.size()), out.begin() + static_cast<long>(at));
      const std::uint32_t rawSize = static_cast<std::uint32_t>(align(raw.size(), 0x200));
      // The virtual size is the exact byte count, while the raw size is rounded up to 0x200. A
      // five-byte .text therefore takes 0x200 file bytes.
      put32(out, at + 8, static_cast<std::uint32_t>(raw.size()));
      put32(out, at + 12, va(i));
      put32(out, at + 16, rawSize);
      // The raw data goes at the current end of out. That is always a multiple of 0x200, because
      // the headers and every earlier section were padded to it.
      put32(out, at + 20, static_cast<std::uint32_t>(out.size()));
      put32(out, at + 36, 0x60000020);
      out.insert(out.end(), raw.begin(), raw.end());
      out.resize(out.size() + (rawSize - raw.size()), 0);
    }
    return out;
  }

 private:
  // Named entries first, in name order, then numbered ones by number.
  struct Key {
    ResourceKey key;
    // Text sorts before numbers, because its variant index 1 compares as greater. Text then goes
    // byte by byte, case-sensitive, and numbers go ascending.
    bool operator<(const Key& other) const {
      if (key.index() != other.key.index()) return key.index() > other.key.index();
      return key < other.key;
    }
  };

  // align(472, 0x200) = 512 and align(512, 0x200) = 512.
  static std::size_t align(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
  }

  Bytes exportSection(std::uint32_t rva) const {
    const std::uint32_t n = static_cast<std::uint32_t>(exports_.size());
    // For two names: function addresses at 40, name pointers at 48, ordinals at 56, strings from
    // 60.
    const std::uint32_t functions = 40, names = functions + 4 * n, ordinals = names + 4 * n;
    std::uint32_t strings = ordinals + 2 * n;
    Bytes out(strings, 0);
    // The ordinal base is 1, and the function count equals the name count.
    put32(out, 16, 1);
    put32(out, 20, n);
    put32(out, 24, n);
    put32(out, 28, rva + functions);
    put32(out, 32, rva + names);
    put32(out, 36, rva + ordinals);
    for (std::uint32_t i = 0; i < n; ++i) {
      put32(out, functions + 4 * i, 0x1000 + i);
      // Taken before the name is appended, so it points at the string's first byte: "Run" at rva +
      // 60, "Alpha" at rva + 64.
      put32(out, names + 4 * i, rva + static_cast<std::uint32_t>(out.size()));
      put16(out, ordinals + 2 * i, i);
      out.insert(out.end(), exports_[i].begin(), exports_[i].end());
      out.push_back(0);
    }
    return out;
  }

  // The type directory sits at 0, then all name directories, then all language directories, then
  // the text names, then the data entries with their data. Offsets within the tree are relative to
  // the section start; only data entries hold addresses.
  Bytes resourceSection(std::uint32_t rva) const {
    // Each directory is a 16-byte header plus eight bytes per entry. The sample's four types need
    // 16 + 32 = 48.
    std::size_t typeDirs = 16 + 8 * resources_.size(), nameDirs = 0;
    for (const auto& entry : resources_) {
      nameDirs += 16 + 8 * entry.second.size();
    }
    const std::size_t langDirsAt = typeDirs + nameDirs;
    std::size_t langDirs = 0;
    for (const auto& entry : resources_)
      for (const auto& named : entry.second) langDirs += 16 + 8 * named.second.size();
    // In the sample, four name and four language directories of one entry each take 96 bytes
    // apiece, so strings start at 48 + 96 + 96 = 240.
    const std::size_t stringsAt = langDirsAt + langDirs;
    Bytes out(stringsAt, 0);
    // A number is stored as itself. Text is appended as a 16-bit length plus UTF-16 characters,
    // without a terminator, and the entry gets that offset with the top bit set.
    const auto nameField = [&](const Key& key) -> std::uint32_t {
      if (const auto* id = std::get_if<std::uint32_t>(&key.key)) return *id;
      const std::string& text = std::get<std::string>(key.key);
      const auto at = static_cast<std::uint32_t>(out.size());
      append16(out, static_cast<std::uint32_t>(text.size()));
      appendUtf16(out, text);
      return 0x80000000u | at;
    };
    // Only the two entry counts are written, text keys first; the other header fields stay zero.
    const auto directory = [&](std::size_t at, std::size_t entries, std::size_t named) {
      put16(out, at + 12, static_cast<std::uint32_t>(named));
      put16(out, at + 14, static_cast<std::uint32_t>(entries - named));
    };
    const auto namedCount = [](const auto& map) {
      return static_cast<std::size_t>(std::count_if(map.begin(), map.end(), [](const auto& e) { return e.first.key.index() == 1; }));
    };
    // A language entry whose data entry offset is known only after all names are appended.
    struct Leaf {
      std::size_t entryField;
      const Bytes* data;
    };
    std::vector<Leaf> pending;
    directory(0, resources_.size(), namedCount(resources_));
    std::size_t typeIndex = 0, nameDirAt = typeDirs, langDirAt = langDirsAt;
    for (const auto& [type, names] : resources_) {
      const std::size_t entry = 16 + 8 * typeIndex++;
      put32(out, entry, nameField(type));
      // The top bit marks the offset as a subdirectory rather than a data entry.
      put32(out, entry + 4, 0x80000000u | static_cast<std::uint32_t>(nameDirAt));
      directory(nameDirAt, names.size(), namedCount(names));
      std::size_t nameIndex = 0;
      for (const auto& [name, languages] : names) {
        const std::size_t nameEntry = nameDirAt + 16 + 8 * nameIndex++;
        put32(out, nameEntry, nameField(name));
        put32(out, nameEntry + 4, 0x80000000u | static_cast<std::uint32_t>(langDirAt));
        directory(langDirAt, languages.size(), 0);
        std::size_t langIndex = 0;
        for (const auto& [language, data] : languages) {
          const std::size_t langEntry = langDirAt + 16 + 8 * langIndex++;
          put32(out, langEntry, language);
          pending.push_back({langEntry + 4, &data});
        }
        // The cursors advance in the same order as the size sums above, so each directory lands in
        // the space reserved for it.
        langDirAt += 16 + 8 * languages.size();
      }
      nameDirAt += 16 + 8 * names.size();
    }
    // In the sample, "LOGO" ends at 250, so the data entries start at 252.
    pad(out, 4);
    const std::size_t entriesAt = out.size();
    out.resize(entriesAt + 16 * pending.size(), 0);
    for (std::size_t i = 0; i < pending.size(); ++i) {
      const std::size_t dataEntry = entriesAt + 16 * i;
      put32(out, pending[i].entryField, static_cast<std::uint32_t>(dataEntry));
      pad(out, 4);
      // Each blob is padded to four bytes and addressed as rva plus its offset. Its size is the
      // exact byte count.
      put32(out, dataEntry, rva + static_cast<std::uint32_t>(out.size()));
      put32(out, dataEntry + 4, static_cast<std::uint32_t>(pending[i].data->size()));
      out.insert(out.end(), pending[i].data->begin(), pending[i].data->end());
    }
    return out;
  }

  bool pe64_ = false;
  std::vector<std::pair<std::string, Bytes>> sections_;
  std::string entrySection_;
  std::uint32_t entryOffset_ = 0;
  std::vector<std::string> exports_;
  // Type, then name, then language, then data; Key's order makes map iteration follow the
  // directory order.
  std::map<Key, std::map<Key, std::map<std::uint32_t, Bytes>>> resources_;
};

// The tests' sample program: code with the entry point at its second byte
// (8B EC 90 C3), a data section, two exports, a named bitmap, an icon group
// with its image, and a version resource of three fields.
inline Bytes samplePe(bool pe64 = false) {
  // Sections land at 0x1000 (.text), 0x11000 (.data), 0x21000 (.edata) and 0x31000 (.rsrc), and
  // the entry point is 0x1001.
  return PeBuilder()
      .pe64(pe64)
      .section(".text", {0x55, 0x8b, 0xec, 0x90, 0xc3})
      .section(".data", bytesOf("hello data"))
      .entryPoint(".text", 1)
      .exports({"Run", "Alpha"})
      .resource(2u, std::string("LOGO"), bytesOf("bitmap bits"))
      .resource(3u, 1u, bytesOf("icon image"))
      .resource(14u, 101u, iconGroup(1, 10))
      .resource(16u, 1u, versionResource({{"CompanyName", "Kolvane Tests"}, {"FileDescription", "Sample"}, {"ProductName", "Thing"}}))
      .build();
}

}  // namespace kv::test
