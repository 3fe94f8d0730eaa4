// Password-protected ZIP archives (traditional PKWARE encryption) through
// libzip: the container of every backup. Archives live in the program's own
// data folder, so they are named by host paths; what goes into them comes as
// bytes from the layers that read the target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fix/fix_error.h"

namespace kv::fix {

// What failed and on which archive (and entry).
class ZipError : public FixError {
 public:
  using FixError::FixError;
};

// Entries larger than this are not read back (a damaged or hostile archive
// must not exhaust memory).
inline constexpr std::uint64_t kMaxZipEntrySize = 1ull << 30;

struct ZipEntryInfo {
  std::string name;  // as stored, "/" between folders; a folder ends with "/"
  std::uint64_t size = 0;
  std::int64_t modified = 0;        // seconds since 1970 (UTC)
  std::uint32_t dosAttributes = 0;  // Windows attributes when the archive recorded them
  bool encrypted = false;
  bool isFolder() const { return !name.empty() && name.back() == '/'; }
};

// Whether an entry name may be written below a destination: relative, no
// ".." component, no drive letter, no backslash, no empty component.
bool isSafeEntryName(std::string_view name);

// Adds entries to an archive, creating it (readable by its owner only) when
// missing; nothing is written until close(), which writes a temporary file
// and renames it, so a failed or interrupted close leaves the old archive.
// When close() returns the archive is on the disk, so what it holds may be
// deleted then.
class ZipArchiveWriter {
 public:
  // An empty password stores the entries unencrypted.
  ZipArchiveWriter(std::filesystem::path archive, std::string password);
  ~ZipArchiveWriter();
  ZipArchiveWriter(const ZipArchiveWriter&) = delete;
  ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

  // An entry of an existing name is replaced. Throws ZipError for an unsafe
  // name.
  void add(std::string_view name, std::vector<std::uint8_t> data, std::int64_t modified,
           std::uint32_t dosAttributes = 0);
  // A folder entry ("name/"), so that an empty folder comes back too.
  void addFolder(std::string_view name, std::int64_t modified, std::uint32_t dosAttributes = 0);
  // Throws ZipError naming the archive when it cannot be written.
  void close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class ZipArchiveReader {
 public:
  // Throws ZipError when the archive cannot be opened (missing, not a ZIP).
  ZipArchiveReader(const std::filesystem::path& archive, std::string password);
  ~ZipArchiveReader();
  ZipArchiveReader(const ZipArchiveReader&) = delete;
  ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;

  const std::vector<ZipEntryInfo>& entries() const;
  // The content of one entry, checked against its CRC; throws ZipError for
  // a wrong password, damage or an entry above kMaxZipEntrySize.
  std::vector<std::uint8_t> read(std::string_view name) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kv::fix
