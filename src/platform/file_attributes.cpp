/*
 * Reads and writes the Windows view of a host file: attributes, creation time, short name, size
 * and times. inspect gathers one statx and, through readRecorded, the recorded attributes, trying
 * the NTFS driver's extended attributes first and Samba's DOSATTRIB blob second. Whatever neither
 * records is derived from the host entry. The Entry it returns also remembers which convention was
 * found, so record writes new values back the same way. mayBeNtfsDriver and readEntryKind let
 * folder listings skip the NTFS lookups, or the whole inspection, where the file system cannot
 * hold them.
 */
#include "platform/file_attributes.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/host_xattr.h"
#include "platform/samba_dosattrib.h"

namespace kv::platform::host {
namespace {

// The NTFS drivers offer each value in both byte orders; the first one a
// driver knows wins.
enum class ByteOrder { Big, Little };
// One extended attribute name and the byte order its value is stored in.
struct NtfsXattr {
  const char* name;
  ByteOrder order;
};
// The big-endian name comes first, so it is read first and is the one record writes.
constexpr NtfsXattr kNtfsAttribXattrs[] = {{"system.ntfs_attrib_be", ByteOrder::Big},
                                           {"system.ntfs_attrib", ByteOrder::Little}};
constexpr NtfsXattr kNtfsCrtimeXattrs[] = {{"system.ntfs_crtime_be", ByteOrder::Big},
                                           {"system.ntfs_crtime", ByteOrder::Little}};
constexpr const char* kNtfsDosNameXattr = "system.ntfs_dos_name";
// A Windows attribute word is 4 bytes and a FILETIME 8; values of any other length are passed
// over.
constexpr std::size_t kAttribBytes = 4;
constexpr std::size_t kFileTimeBytes = 8;
// A file with any write bit is not read-only when nothing records its attributes.
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

std::error_code lastError() { return {errno, std::system_category()}; }

// Big takes the bytes in order, Little from the end: {0x01, 0x02} gives 0x0102 as Big and 0x0201
// as Little.
std::uint64_t decodeNumber(const std::vector<std::uint8_t>& bytes, ByteOrder order) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    v = (v << 8) | bytes[order == ByteOrder::Big ? i : bytes.size() - 1 - i];
  return v;
}

// The first name whose value has exactly `bytes` bytes wins; a missing value or one of another
// length moves on to the next name, and a read error stops at once with `ec` set.
template <std::size_t N>
std::optional<std::uint64_t> readNtfsNumber(const std::filesystem::path& path, const NtfsXattr (&xattrs)[N],
                                            std::size_t bytes, std::error_code& ec) {
  for (const NtfsXattr& xattr : xattrs) {
    const auto value = readXattr(path, xattr.name, ec);
    if (ec)
      return std::nullopt;
    if (value && value->size() == bytes)
      return decodeNumber(*value, xattr.order);
  }
  return std::nullopt;
}

// The least significant byte goes last for Big and first for Little: 0x20 in 4 bytes is 00 00 00
// 20 as Big.
void writeNtfsNumber(const std::filesystem::path& path, const NtfsXattr& xattr, std::uint64_t value,
                     std::size_t bytes, std::error_code& ec) {
  std::vector<std::uint8_t> data(bytes);
  for (std::size_t i = 0; i < bytes; ++i)
    data[xattr.order == ByteOrder::Big ? bytes - 1 - i : i] = static_cast<std::uint8_t>(value >> (8 * i));
  writeXattr(path, xattr.name, data.data(), data.size(), ec);
}

// What the file system records, and which convention it uses.
struct Recorded {
  bool ntfs = false;
  std::optional<std::uint32_t> attributes;
  std::optional<FileTime> creationTime;
};

// An NTFS attribute word found means the NTFS convention, with the creation time read from the
// same driver; otherwise the Samba blob is tried, and without a decodable blob both stay empty for
// inspect to derive.
Recorded readRecorded(const std::filesystem::path& path, std::error_code& ec, bool ntfsDriver) {
  Recorded recorded;
  if (const auto attrib = ntfsDriver ? readNtfsNumber(path, kNtfsAttribXattrs, kAttribBytes, ec) : std::nullopt) {
    recorded.ntfs = true;
    recorded.attributes = static_cast<std::uint32_t>(*attrib);
    recorded.creationTime = readNtfsNumber(path, kNtfsCrtimeXattrs, kFileTimeBytes, ec);
    return recorded;
  }
  // A read error of the NTFS values stops here instead of falling back to the Samba blob.
  if (ec)
    return recorded;
  const auto blob = readXattr(path, kSambaDosAttribXattr, ec);
  if (!blob)
    return recorded;
  if (const auto dos = decodeDosAttrib(blob->data(), blob->size())) {
    recorded.attributes = dos->attributes;
    recorded.creationTime = dos->creationTime;
  }
  return recorded;
}

std::string readShortName(const std::filesystem::path& path, std::error_code& ec) {
  const auto value = readXattr(path, kNtfsDosNameXattr, ec);
  if (!value)
    return {};
  std::string name(value->begin(), value->end());
  // Trailing NUL bytes are dropped; a value of NULs only gives npos + 1 == 0 and so an empty name.
  name.erase(name.find_last_not_of('\0') + 1);
  return name;
}

FileTime fromStatx(const statx_timestamp& t) { return fileTimeFromUnix(t.tv_sec, t.tv_nsec); }

// Follows the link; a dangling or unreadable target is not a folder.
bool isDirectoryTarget(const std::filesystem::path& link) {
  std::error_code ignored;
  return std::filesystem::is_directory(link, ignored);
}

// One entry as found: its Windows view plus what writing needs to know.
struct Entry {
  FileInfo info;
  // Which convention record writes back: the NTFS driver's values, or the Samba blob.
  bool ntfs = false;
  mode_t mode = 0;
};

// `folderFd`, when given, is the open folder of `path`: the entry is looked
// up there by its name alone.
Entry inspect(const std::filesystem::path& path, std::error_code& ec, bool ntfsDriver = true, int folderFd = AT_FDCWD) {
  Entry entry;
  struct statx st {};
  // With an open folder, statx finds the entry by its last name relative to that folder.
  const std::filesystem::path& statName = folderFd == AT_FDCWD ? path : path.filename();
  // AT_SYMLINK_NOFOLLOW makes a link report on itself; STATX_BTIME asks for the birth time where
  // the file system has one.
  if (::statx(folderFd, statName.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
    ec = lastError();
    return entry;
  }
  // A file system mounted on the entry is not the folder's.
  if (st.stx_attributes_mask & st.stx_attributes & STATX_ATTR_MOUNT_ROOT) ntfsDriver = true;
  const Recorded recorded = readRecorded(path, ec, ntfsDriver);
  if (ec)
    return entry;
  FileInfo& info = entry.info;
  const bool isLink = S_ISLNK(st.stx_mode);
  const bool isDir = S_ISDIR(st.stx_mode) || (isLink && isDirectoryTarget(path));
  // Without recorded attributes: 0 for a writable file, else FILE_ATTRIBUTE_READONLY; recorded
  // directory and normal bits are replaced by what the host shows.
  std::uint32_t attributes = recorded.attributes.value_or((st.stx_mode & kAnyWrite) ? 0 : FILE_ATTRIBUTE_READONLY);
  attributes &= ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL);
  if (isDir)
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (isLink)
    attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  // A writable ext4 file with nothing recorded ends at 0 and becomes FILE_ATTRIBUTE_NORMAL (0x80);
  // a link to a folder gets 0x10 | 0x400 = 0x410.
  info.attributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  info.lastWriteTime = fromStatx(st.stx_mtime);
  info.lastAccessTime = fromStatx(st.stx_atime);
  info.creationTime = recorded.creationTime.value_or((st.stx_mask & STATX_BTIME) ? fromStatx(st.stx_btime)
                                                                                 : info.lastWriteTime);
  // Folders and links report size 0, as Windows does; only other entries carry stx_size.
  info.size = (isDir || isLink) ? 0 : st.stx_size;
  // Only NTFS drivers keep a short name; elsewhere it stays empty.
  if (recorded.ntfs)
    info.shortName = readShortName(path, ec);
  entry.ntfs = recorded.ntfs;
  entry.mode = st.stx_mode;
  return entry;
}

// Records new attributes and/or creation time in the file system's own
// convention. Samba's blob holds both, so the one not given is kept.
void record(const std::filesystem::path& path, const Entry& entry, std::optional<std::uint32_t> attributes,
            std::optional<FileTime> creationTime, std::error_code& ec) {
  // Each given value is written under the big-endian name; the creation time is skipped once the
  // attribute write failed.
  if (entry.ntfs) {
    if (attributes)
      writeNtfsNumber(path, kNtfsAttribXattrs[0], *attributes, kAttribBytes, ec);
    if (!ec && creationTime)
      writeNtfsNumber(path, kNtfsCrtimeXattrs[0], *creationTime, kFileTimeBytes, ec);
    return;
  }
  // The blob holds both values, so the one not given is taken from the entry as read, and the
  // directory bit is kept. Example: a folder given 0x2 is stored as 0x12 with its current creation
  // time.
  const std::uint32_t directory = entry.info.attributes & FILE_ATTRIBUTE_DIRECTORY;
  const std::uint32_t stored = attributes.value_or(entry.info.attributes & kSettableFileAttributes) | directory;
  const auto blob = encodeDosAttrib(stored, creationTime.value_or(entry.info.creationTime));
  writeXattr(path, kSambaDosAttribXattr, blob.data(), blob.size(), ec);
}

}  // namespace

// A plain lookup by full path that asks the NTFS values.
FileInfo readFileInfo(const std::filesystem::path& path, std::error_code& ec) {
  return readFileInfo(path, ec, true, AT_FDCWD);
}

bool mayBeNtfsDriver(int folderFd) {
  // File systems that cannot hold the NTFS drivers' attributes; anything
  // else (FUSE, ntfs3, one not known here) is asked.
  constexpr unsigned long kOthers[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, TMPFS_MAGIC};
  struct statfs fs {};
  // When the file system type cannot be read, the NTFS values are still asked.
  if (::fstatfs(folderFd, &fs) != 0) return true;
  const auto type = static_cast<unsigned long>(fs.f_type);
  return std::find(std::begin(kOthers), std::end(kOthers), type) == std::end(kOthers);
}

FileInfo readFileInfo(const std::filesystem::path& path, std::error_code& ec, bool ntfsDriver, int folderFd) {
  ec.clear();
  Entry entry = inspect(path, ec, ntfsDriver, folderFd);
  // On error the caller gets an empty FileInfo, not a partial one.
  return ec ? FileInfo{} : std::move(entry.info);
}

FileInfo readEntryKind(const std::filesystem::path& folder, int folderFd, const std::string& name,
                       std::error_code& ec, bool ntfsDriver) {
  ec.clear();
  // Where NTFS values may be recorded, the full inspection runs.
  if (ntfsDriver)
    return readFileInfo(folder / name, ec, true, folderFd);
  struct statx st {};
  if (::statx(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE, &st) != 0) {
    ec = lastError();
    return {};
  }
  // An entry that is a mount root belongs to another file system, which may be an NTFS driver's.
  if (st.stx_attributes_mask & st.stx_attributes & STATX_ATTR_MOUNT_ROOT)
    return readFileInfo(folder / name, ec, true, folderFd);
  FileInfo info;
  const bool isLink = S_ISLNK(st.stx_mode);
  if (S_ISDIR(st.stx_mode) || (isLink && isDirectoryTarget(folder / name)))
    info.attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (isLink)
    info.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  // Only an entry that is neither a folder nor a link gets a size and FILE_ATTRIBUTE_NORMAL.
  if (info.attributes == 0) {
    info.attributes = FILE_ATTRIBUTE_NORMAL;
    info.size = st.stx_size;
  }
  return info;
}

void writeAttributes(const std::filesystem::path& path, std::uint32_t attributes, std::error_code& ec) {
  ec.clear();
  const Entry entry = inspect(path, ec);
  if (ec)
    return;
  // Bits outside kSettableFileAttributes are dropped: 0x10 | 0x1 keeps only 0x1, and 0x10 alone
  // becomes FILE_ATTRIBUTE_NORMAL.
  attributes &= kSettableFileAttributes;
  record(path, entry, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, std::nullopt, ec);
  // The host mode changes only when read-only is being cleared on something other than a link
  // whose owner lacks write permission.
  if (ec || (attributes & FILE_ATTRIBUTE_READONLY) || S_ISLNK(entry.mode) || (entry.mode & S_IWUSR))
    return;
  // Keeps every other permission bit, setuid and sticky included, and adds the owner's write bit.
  if (::chmod(path.c_str(), (entry.mode & 07777) | S_IWUSR) != 0)
    ec = lastError();
}

void writeFileTimes(const std::filesystem::path& path, const FileTimes& times, std::error_code& ec) {
  ec.clear();
  // The creation time is recorded first; a failure there leaves the host times untouched.
  if (times.creation) {
    const Entry entry = inspect(path, ec);
    if (!ec)
      record(path, entry, std::nullopt, times.creation, ec);
    if (ec)
      return;
  }
  if (!times.lastWrite && !times.lastAccess)
    return;
  // utimensat takes the access time first and the modification time second; UTIME_OMIT leaves a
  // time as it is, and AT_SYMLINK_NOFOLLOW sets a link's own times.
  timespec stamps[2];
  stamps[0] = times.lastAccess ? timespecFromFileTime(*times.lastAccess) : timespec{0, UTIME_OMIT};
  stamps[1] = times.lastWrite ? timespecFromFileTime(*times.lastWrite) : timespec{0, UTIME_OMIT};
  if (::utimensat(AT_FDCWD, path.c_str(), stamps, AT_SYMLINK_NOFOLLOW) != 0)
    ec = lastError();
}

}  // namespace kv::platform::host
