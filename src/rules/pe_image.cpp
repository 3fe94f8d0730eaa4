/*
 * Parses a PE executable held in memory into its headers, sections, exports and resources, without
 * copying the bytes. parse checks the DOS and PE signatures and the optional header, then records
 * the entry point, header size and data-directory position, and reads the section table. Last it
 * walks the export and resource directories into lists. Every later lookup goes through
 * rvaToOffset, which maps addresses to file offsets using the section table, so parse must
 * complete before any query. The image keeps a span over the caller's bytes, which must outlive
 * it.
 */
#include "rules/pe_image.h"

#include <algorithm>
#include <charconv>

#include "platform/text_codec.h"
#include "platform/byte_view.h"

namespace kv::rules {
namespace {

// Optional-header magic values for 32-bit and 64-bit images.
constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
// Indexes into the data-directory array, eight bytes per entry.
constexpr std::size_t kExportDirectory = 0;
constexpr std::size_t kResourceDirectory = 2;
constexpr std::size_t kCertificateDirectory = 4;
// In resource entries this bit marks a name given as a string offset, or a target that is a
// subdirectory.
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr int kResourceLevels = 3;  // type, name, language

// Returns nullopt so that any optional-returning function can `return fail(...)`.
std::nullopt_t fail(std::string* problem, const char* why) {
  if (problem) *problem = why;
  return std::nullopt;
}

// A zero-terminated text at `offset`, cut at kMaxPeNameLength.
std::optional<std::string> readCString(const platform::ByteView& in, std::uint64_t offset) {
  const auto text = in.cString(offset);
  if (!text) return std::nullopt;
  return std::string(text->substr(0, kMaxPeNameLength));
}

}  // namespace

// Text made only of digits that parses as an unsigned 32-bit value compares as a numeric id, so
// "16" matches id 16. Any other text compares case-insensitively, and only against named entries,
// which have no id.
bool PeResourceName::matches(std::string_view wanted) const {
  std::uint32_t number = 0;
  const auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), number);
  if (!wanted.empty() && ec == std::errc() && end == wanted.data() + wanted.size()) return id == number;
  return !id && platform::equalsNoCase(text, wanted);
}

std::optional<PeImage> PeImage::parse(std::span<const std::uint8_t> bytes, std::string* problem) {
  const platform::ByteView in(bytes);
  PeImage image;
  image.bytes_ = bytes;
  // Each read returns an empty optional when it falls outside the bytes, so a truncated file fails
  // here instead of reading past the end.
  if (in.u16(0) != 0x5a4d) return fail(problem, "no MZ header");
  const auto peOffset = in.u32(0x3c);
  if (!peOffset || in.u32(*peOffset) != 0x00004550u) return fail(problem, "no PE signature");
  // The COFF header follows the four-byte signature: section count at +2 and optional-header size
  // at +16, with the optional header itself at +20.
  const std::uint64_t coff = *peOffset + 4ull;
  const auto sectionCount = in.u16(coff + 2);
  const auto optionalSize = in.u16(coff + 16);
  const std::uint64_t optional = coff + 20;
  const auto magic = in.u16(optional);
  if (!sectionCount || !optionalSize || !magic) return fail(problem, "file header cut short");
  if (*magic != kPe32Magic && *magic != kPe32PlusMagic) return fail(problem, "unknown optional header");
  image.is64_ = *magic == kPe32PlusMagic;
  // The data-directory count sits at 92 in a PE32 optional header and at 108 in PE32+, with the
  // directory array right after it.
  const std::uint64_t countOffset = optional + (image.is64_ ? 108 : 92);
  const auto entry = in.u32(optional + 16);
  const auto headersSize = in.u32(optional + 60);
  const auto directoryCount = in.u32(countOffset);
  if (!entry || !headersSize || !directoryCount || countOffset + 4 > optional + *optionalSize)
    return fail(problem, "optional header cut short");
  image.entryPoint_ = *entry;
  image.sizeOfHeaders_ = *headersSize;
  // The checksum field sits at +64 in both optional-header layouts.
  image.checksumOffset_ = optional + 64;
  image.directoriesOffset_ = countOffset + 4;
  // Directories past the optional header's stated size are not the file's.
  const std::uint64_t room = (optional + *optionalSize - image.directoriesOffset_) / 8;
  // Example: a PE32 header stating 224 bytes has its directories at +96, leaving room for (224 -
  // 96) / 8 = 16 entries; the count is the smallest of that, the stated count and 16.
  image.directoryCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>({*directoryCount, room, 16}));

  // The section table begins right after the optional header's stated size, whatever the directory
  // count.
  const std::uint64_t table = optional + *optionalSize;
  if (*sectionCount > kMaxPeSections) return fail(problem, "too many sections");
  for (std::uint64_t i = 0; i < *sectionCount; ++i) {
    const std::uint64_t at = table + i * 40;
    const auto header = in.sub(at, 40);
    if (!header) return fail(problem, "section table cut short");
    const auto raw = header->bytes();
    PeSection section;
    // A section name fills at most eight bytes and stops at the first zero.
    section.name.assign(raw.begin(), std::find(raw.begin(), raw.begin() + 8, std::uint8_t{0}));
    // These reads lie inside the 40-byte header just checked, so dereferencing them is covered by
    // that check.
    section.virtualSize = *in.u32(at + 8);
    section.virtualAddress = *in.u32(at + 12);
    section.rawSize = *in.u32(at + 16);
    section.rawOffset = *in.u32(at + 20);
    image.sections_.push_back(std::move(section));
  }

  if (image.directoryCount_ > kCertificateDirectory) {
    image.certificateEntryOffset_ = image.directoriesOffset_ + kCertificateDirectory * 8;
    image.certificateTable_ = *image.directory(kCertificateDirectory);
  }
  // Both read the section table, so they must run after it is filled.
  image.readExports();
  image.readResources();
  return image;
}

std::optional<PeDataDirectory> PeImage::directory(std::size_t index) const {
  // A zero-valued entry is returned as it stands; only an index past the count or an unreadable
  // entry gives nothing.
  if (index >= directoryCount_) return std::nullopt;
  const platform::ByteView in(bytes_);
  const auto address = in.u32(directoriesOffset_ + index * 8);
  const auto size = in.u32(directoriesOffset_ + index * 8 + 4);
  if (!address || !size) return std::nullopt;
  return PeDataDirectory{*address, *size};
}

const PeSection* PeImage::findSection(std::string_view name) const {
  // Compares names case-insensitively and returns the first match.
  const auto it = std::find_if(sections_.begin(), sections_.end(),
                               [&](const PeSection& s) { return platform::equalsNoCase(s.name, name); });
  return it == sections_.end() ? nullptr : &*it;
}

std::span<const std::uint8_t> PeImage::sectionBytes(const PeSection& section) const {
  if (section.rawOffset >= bytes_.size()) return {};
  // Example: a 0x400-byte section at offset 0x1E00 in a 0x2000-byte file yields only its 0x200
  // bytes present.
  const std::size_t size = std::min<std::size_t>(section.rawSize, bytes_.size() - section.rawOffset);
  return bytes_.subspan(section.rawOffset, size);
}

std::optional<std::uint64_t> PeImage::rvaToOffset(std::uint32_t rva) const {
  for (const PeSection& section : sections_) {
    // Coverage uses the raw size, so an address in a section's tail that is absent from the file
    // maps to no offset.
    if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize) {
      const std::uint64_t offset = std::uint64_t{section.rawOffset} + (rva - section.virtualAddress);
      if (offset < bytes_.size()) return offset;
      return std::nullopt;
    }
  }
  // Addresses outside every section but inside the headers map one to one onto file offsets.
  if (rva < sizeOfHeaders_ && rva < bytes_.size()) return rva;
  return std::nullopt;
}

std::optional<std::uint64_t> PeImage::entryPointOffset() const { return rvaToOffset(entryPoint_); }

void PeImage::readExports() {
  const auto dir = directory(kExportDirectory);
  if (!dir) return;
  const auto at = rvaToOffset(dir->address);
  if (!at) return;
  const platform::ByteView in(bytes_);
  // Export directory fields: function count at +20, name count at +24, function table at +28 and
  // name table at +32.
  const auto functionCount = in.u32(*at + 20);
  const auto nameCount = in.u32(*at + 24);
  const auto functions = in.u32(*at + 28);
  const auto names = in.u32(*at + 32);
  if (!functionCount || !nameCount || !functions || !names) return;
  if (const auto table = rvaToOffset(*functions)) {
    // The count is capped at kMaxPeExports; only nonzero function addresses count, and the count
    // stops at the first entry that cannot be read.
    const std::uint32_t count = std::min<std::uint32_t>(*functionCount, kMaxPeExports);
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto address = in.u32(*table + i * 4ull);
      if (!address) break;
      if (*address != 0) ++exportedFunctions_;
    }
  }
  const auto nameTable = rvaToOffset(*names);
  if (!nameTable) return;
  const std::uint32_t count = std::min<std::uint32_t>(*nameCount, kMaxPeExports);
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto nameRva = in.u32(*nameTable + i * 4ull);
    if (!nameRva) break;
    const auto offset = rvaToOffset(*nameRva);
    // A name whose address does not map is skipped, while an unreadable table entry ends the list.
    if (!offset) continue;
    if (auto name = readCString(in, *offset)) exportNames_.push_back(std::move(*name));
  }
}

void PeImage::readResources() {
  const auto dir = directory(kResourceDirectory);
  if (!dir) return;
  const auto base = rvaToOffset(dir->address);
  // Resource offsets are kept as 32-bit values relative to this base, so a base that does not fit
  // is rejected.
  if (!base || *base > UINT32_MAX) return;
  PeResource path;
  std::size_t walked = 0;
  readResourceLevel(static_cast<std::uint32_t>(*base), 0, 0, path, walked);
}

std::optional<PeResourceName> PeImage::readResourceName(std::uint32_t base, std::uint32_t field) const {
  // Without the high bit, the field is the numeric id itself.
  if ((field & kHighBit) == 0) return PeResourceName{field, {}};
  const platform::ByteView in(bytes_);
  const std::uint64_t at = std::uint64_t{base} + (field & ~kHighBit);
  const auto length = in.u16(at);
  if (!length) return std::nullopt;
  // The length counts UTF-16 code units, capped at kMaxPeNameLength and doubled to give bytes.
  const auto text = in.sub(at + 2, std::min<std::uint64_t>(*length, kMaxPeNameLength) * 2);
  if (!text) return std::nullopt;
  return PeResourceName{std::nullopt, platform::utf16LeBytesToUtf8(text->bytes().data(), text->size())};
}

// Depth-limited, and every entry visited counts against one budget, so a
// tree whose subdirectories point back at their parents ends quickly.
void PeImage::readResourceLevel(std::uint32_t base, std::uint32_t offset, int depth, PeResource& path,
                                std::size_t& walked) {
  const platform::ByteView in(bytes_);
  const std::uint64_t at = std::uint64_t{base} + offset;
  // A resource directory holds its named-entry count at +12 and its id-entry count at +14,
  // followed by 8-byte entries from +16.
  const auto named = in.u16(at + 12);
  const auto numbered = in.u16(at + 14);
  if (!named || !numbered) return;
  // Example: 1 named and 2 numbered entries put three entries at +16, +24 and +32.
  const std::uint32_t count = std::uint32_t{*named} + *numbered;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (++walked > kMaxPeResourceEntriesWalked || resources_.size() >= kMaxPeResources) return;
    const std::uint64_t entry = at + 16 + i * 8ull;
    const auto nameField = in.u32(entry);
    const auto target = in.u32(entry + 4);
    if (!nameField || !target) return;
    const auto name = readResourceName(base, *nameField);
    if (!name) continue;
    // `path` is shared across levels and overwritten at each one; a leaf pushes a copy carrying
    // the current type, name and language.
    if (depth == 0) path.type = *name;
    else if (depth == 1) path.name = *name;
    else path.language = name->id.value_or(0);
    const bool subdirectory = (*target & kHighBit) != 0;
    if (subdirectory) {
      // Subdirectory offsets are relative to the resource base, like every other offset in the
      // tree.
      if (depth + 1 < kResourceLevels) readResourceLevel(base, *target & ~kHighBit, depth + 1, path, walked);
      continue;
    }
    if (depth != kResourceLevels - 1) continue;  // a leaf above the language level is malformed
    // A data entry holds the data's address at +0 and its size at +4.
    const auto dataRva = in.u32(std::uint64_t{base} + *target);
    const auto size = in.u32(std::uint64_t{base} + *target + 4);
    if (!dataRva || !size) continue;
    path.dataRva = *dataRva;
    path.size = *size;
    resources_.push_back(path);
  }
}

// Gives the distinct types in the order they were first seen.
std::vector<PeResourceName> PeImage::resourceTypes() const {
  std::vector<PeResourceName> types;
  for (const PeResource& r : resources_) {
    const bool known = std::any_of(types.begin(), types.end(), [&](const PeResourceName& t) {
      return t.id == r.type.id && t.text == r.type.text;
    });
    if (!known) types.push_back(r.type);
  }
  return types;
}

const PeResource* PeImage::findResource(std::string_view type, std::string_view name) const {
  const auto it = std::find_if(resources_.begin(), resources_.end(),
                               [&](const PeResource& r) { return r.type.matches(type) && r.name.matches(name); });
  return it == resources_.end() ? nullptr : &*it;
}

const PeResource* PeImage::findResource(std::uint32_t type, std::uint32_t name) const {
  const auto it = std::find_if(resources_.begin(), resources_.end(),
                               [&](const PeResource& r) { return r.type.id == type && r.name.id == name; });
  return it == resources_.end() ? nullptr : &*it;
}

std::span<const std::uint8_t> PeImage::resourceData(const PeResource& resource) const {
  const auto offset = rvaToOffset(resource.dataRva);
  if (!offset) return {};
  // Data that would run past the end of the file gives an empty span rather than a partial one.
  const auto data = platform::ByteView(bytes_).sub(*offset, resource.size);
  return data ? data->bytes() : std::span<const std::uint8_t>();
}

}  // namespace kv::rules
