// A reader of Portable Executable files (PE32 and PE32+) over the bytes of
// one file: headers, sections, entry point, exports, the resource tree and
// the certificate table. The bytes come from a scanned disk, so every offset
// and size is checked against them and every count read from them is capped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

// Caps on what one file may make the reader walk.
inline constexpr std::size_t kMaxPeSections = 96;  // the loader's own limit
inline constexpr std::size_t kMaxPeExports = 8192;
inline constexpr std::size_t kMaxPeResources = 16384;
inline constexpr std::size_t kMaxPeResourceEntriesWalked = 65536;
inline constexpr std::size_t kMaxPeNameLength = 1024;

struct PeSection {
  std::string name;  // up to 8 bytes, without trailing zeros
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t rawOffset = 0;
  std::uint32_t rawSize = 0;
};

// A level of the resource tree names its entries by number or by text.
struct PeResourceName {
  std::optional<std::uint32_t> id;
  std::string text;  // UTF-8; empty when named by number

  // "14" names a numbered entry, anything else a named one (without regard
  // to case).
  bool matches(std::string_view wanted) const;
};

struct PeResource {
  PeResourceName type;
  PeResourceName name;
  std::uint32_t language = 0;
  std::uint32_t dataRva = 0;
  std::uint32_t size = 0;
};

struct PeDataDirectory {
  std::uint32_t address = 0;  // an RVA; a file offset for the certificate table
  std::uint32_t size = 0;
};

inline constexpr std::uint32_t kRtIcon = 3;
inline constexpr std::uint32_t kRtBitmap = 2;
inline constexpr std::uint32_t kRtGroupIcon = 14;
inline constexpr std::uint32_t kRtVersion = 16;

class PeImage {
 public:
  // nullopt (with the reason in `problem`) when the headers are not those of
  // a PE file. Damaged tables past the headers leave their part empty. The
  // image refers to `bytes`, which must outlive it.
  static std::optional<PeImage> parse(std::span<const std::uint8_t> bytes, std::string* problem = nullptr);

  bool is64() const { return is64_; }
  const std::vector<PeSection>& sections() const { return sections_; }
  const PeSection* findSection(std::string_view name) const;  // without regard to case
  // The file bytes of a section's raw data, cut at the end of the file.
  std::span<const std::uint8_t> sectionBytes(const PeSection& section) const;
  std::optional<std::uint64_t> rvaToOffset(std::uint32_t rva) const;
  std::optional<std::uint64_t> entryPointOffset() const;

  const std::vector<std::string>& exportNames() const { return exportNames_; }
  // Entries of the export address table that point somewhere.
  std::size_t exportedFunctionCount() const { return exportedFunctions_; }

  // Leaves of the tree in stored order (named entries before numbered ones
  // at each level, as the format sorts them).
  const std::vector<PeResource>& resources() const { return resources_; }
  std::vector<PeResourceName> resourceTypes() const;
  const PeResource* findResource(std::string_view type, std::string_view name) const;
  const PeResource* findResource(std::uint32_t type, std::uint32_t name) const;
  // Empty when the data lies outside the file.
  std::span<const std::uint8_t> resourceData(const PeResource& resource) const;

  // Where the optional header's checksum and the certificate table's
  // directory entry sit in the file (what the signed hash leaves out).
  std::uint64_t checksumOffset() const { return checksumOffset_; }
  std::optional<std::uint64_t> certificateEntryOffset() const { return certificateEntryOffset_; }
  PeDataDirectory certificateTable() const { return certificateTable_; }

 private:
  std::optional<PeDataDirectory> directory(std::size_t index) const;
  void readExports();
  void readResources();
  void readResourceLevel(std::uint32_t base, std::uint32_t offset, int depth, PeResource& path, std::size_t& walked);
  std::optional<PeResourceName> readResourceName(std::uint32_t base, std::uint32_t field) const;

  std::span<const std::uint8_t> bytes_;
  bool is64_ = false;
  std::uint32_t entryPoint_ = 0;
  std::uint32_t sizeOfHeaders_ = 0;
  std::uint64_t checksumOffset_ = 0;
  std::uint64_t directoriesOffset_ = 0;
  std::uint32_t directoryCount_ = 0;
  std::optional<std::uint64_t> certificateEntryOffset_;
  PeDataDirectory certificateTable_;
  std::vector<PeSection> sections_;
  std::vector<std::string> exportNames_;
  std::size_t exportedFunctions_ = 0;
  std::vector<PeResource> resources_;
};

}  // namespace kv::rules
