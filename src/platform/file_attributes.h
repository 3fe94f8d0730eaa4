// Windows file attributes, times and short names of host files. Where the
// host folder is an NTFS mount (ntfs-3g, ntfs3) they come from the driver's
// "system.ntfs_*" extended attributes; elsewhere from Samba's user.DOSATTRIB,
// so folder trees on ext4 or tmpfs carry them too. What neither records is
// derived from the host: folders, symlinks, write permission, times.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/file_time.h"

namespace kv::platform {

inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr std::uint32_t FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DEVICE = 0x40;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr std::uint32_t FILE_ATTRIBUTE_TEMPORARY = 0x100;
inline constexpr std::uint32_t FILE_ATTRIBUTE_SPARSE_FILE = 0x200;
inline constexpr std::uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
inline constexpr std::uint32_t FILE_ATTRIBUTE_COMPRESSED = 0x800;
inline constexpr std::uint32_t FILE_ATTRIBUTE_OFFLINE = 0x1000;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x2000;
inline constexpr std::uint32_t FILE_ATTRIBUTE_ENCRYPTED = 0x4000;

// The attributes SetFileAttributes accepts; the rest belong to the file system.
inline constexpr std::uint32_t kSettableFileAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
    FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

struct FileInfo {
  std::uint32_t attributes = 0;
  FileTime creationTime = 0;
  FileTime lastWriteTime = 0;
  FileTime lastAccessTime = 0;
  std::uint64_t size = 0;
  std::string shortName;  // 8.3 name; empty when unknown

  bool isDirectory() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

// Times to change; the ones left empty stay as they are.
struct FileTimes {
  std::optional<FileTime> creation;
  std::optional<FileTime> lastWrite;
  std::optional<FileTime> lastAccess;
};

// Host-path access for the platform layer itself. Everything above it goes
// through FileOps with Windows paths.
namespace host {

// The entry itself: a symlink is reported as a reparse point, not followed
// (a symlink to a folder also gets FILE_ATTRIBUTE_DIRECTORY, as a junction
// has). Creation time, when nothing records it: the birth time, else the
// last-write time.
FileInfo readFileInfo(const std::filesystem::path& path, std::error_code& ec);
// Whether the file system holding the open folder `folderFd` may be an NTFS
// driver's: only those record attributes in their own extended attributes.
// A folder listing asks once and reads its entries with readFileInfo's
// `ntfsDriver`, so the files of other file systems are not asked for them,
// and with the open folder as `folderFd`, where each entry is found by name.
bool mayBeNtfsDriver(int folderFd);
FileInfo readFileInfo(const std::filesystem::path& path, std::error_code& ec, bool ntfsDriver, int folderFd);
// The kind and size of the entry `name` of the open folder `folder`
// (`folderFd`) from one statx, for walks that need no more: attributes hold
// only FILE_ATTRIBUTE_DIRECTORY and FILE_ATTRIBUTE_REPARSE_POINT (else
// FILE_ATTRIBUTE_NORMAL), times stay 0. Where an NTFS driver may record a
// reparse point of its own (`ntfsDriver`, or a file system mounted on the
// entry), the whole information is read as readFileInfo does.
FileInfo readEntryKind(const std::filesystem::path& folder, int folderFd, const std::string& name,
                       std::error_code& ec, bool ntfsDriver);
// Keeps only the settable attributes (FILE_ATTRIBUTE_NORMAL alone when none
// is left). Clearing read-only also gives the owner write permission on the
// host, so the file can be changed afterwards.
void writeAttributes(const std::filesystem::path& path, std::uint32_t attributes, std::error_code& ec);
void writeFileTimes(const std::filesystem::path& path, const FileTimes& times, std::error_code& ec);

}  // namespace host
}  // namespace kv::platform
