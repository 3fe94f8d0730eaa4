// File operations on the target, named by Windows paths: what the layers
// above use to look at, change, move and remove files. Host paths stay in
// here.
//
// No path is followed through a link (FileTypeError::link names it); a path
// whose last name is a link names the link itself. Only regular files are
// opened: a FIFO, device or socket is refused as FileTypeError::notRegularFile
// without being opened, so nothing can hang on one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"
#include "platform/file_attributes.h"
#include "platform/file_error.h"
#include "platform/file_streams.h"
#include "platform/regular_file.h"

namespace kv::platform {

// What a tree deletion did, entry by entry.
struct TreeDeletion {
  std::vector<std::string> removed;  // Windows paths, contents before their folder
  std::vector<FileError> failures;
  bool complete() const { return failures.empty(); }
};

// One entry of a folder listing, in its stored name; a symlink is reported
// as a reparse point and never followed.
struct FolderEntry {
  std::string name;
  FileInfo info;
};

// One entry of a quick listing (FileOps::listKinds).
struct ListedEntry {
  std::string name;
  bool folder = false;  // a folder, or a link to one
  bool link = false;    // a symlink: a reparse point, never followed
  std::optional<std::uint64_t> size;  // when the listing read it
};

// A folder a quick listing found, so that its entries can be asked about
// again without finding the folder anew.
class ListedFolder {
 public:
  const std::string& path() const { return path_; }

 private:
  friend class FileOps;
  std::string path_;
  std::filesystem::path host_;
};

struct FolderKinds {
  ListedFolder folder;
  std::vector<ListedEntry> entries;
};

// Whole-file reads above this size are refused (file_too_large); larger
// files are read in chunks.
inline constexpr std::uint64_t kMaxWholeFileRead = 256ull << 20;

// Deeper trees are not walked (each level holds a descriptor open).
inline constexpr int kMaxTreeDepth = 256;

class FileOps {
 public:
  explicit FileOps(const DriveMap& drives) : drives_(drives) {}

  PathState state(std::string_view path) const;
  // The file's own information; a stream's path gives its file's.
  FileResult<FileInfo> info(std::string_view path) const;
  FileStatus setAttributes(std::string_view path, std::uint32_t attributes) const;
  FileStatus changeAttributes(std::string_view path, std::uint32_t set, std::uint32_t clear) const;
  FileStatus setTimes(std::string_view path, const FileTimes& times) const;

  // Moves or renames a file or folder; never replaces anything: a name
  // taken at `to` (in any case) is refused. A change of case only is a
  // rename of the entry itself.
  FileStatus move(std::string_view from, std::string_view to) const;
  // Copies a regular file's content, streams, attributes and last-write
  // time; never replaces.
  FileStatus copyFile(std::string_view from, std::string_view to) const;
  // Deletes a file, whatever its attributes; "file:stream" deletes the stream.
  FileStatus deleteFile(std::string_view path) const;
  // Overwrites a regular file's data `passes` times, each pass on the disk
  // before the next, and deletes the file. A stream is refused: the data
  // overwritten would be its file's.
  FileStatus shredFile(std::string_view path, int passes) const;
  // Creates the folder and any missing folders above it; an existing folder
  // is fine.
  FileStatus createFolders(std::string_view path) const;
  // Deletes a folder with everything in it. Symlinks inside are removed
  // themselves; what they point to is never entered. A file or a symlink
  // given as `path` is removed alone.
  TreeDeletion deleteTree(std::string_view path) const;

  // The entries of a folder (files and subfolders, without "." and "..").
  FileResult<std::vector<FolderEntry>> list(std::string_view folder) const;
  // The same entries with their kinds only, from the folder's own records
  // where the file system keeps them: a walk over a large tree then costs
  // little more than reading its folders. Sizes not read here come from
  // fileSizes, for the files that need one.
  FileResult<FolderKinds> listKinds(std::string_view folder) const;
  // The sizes of entries of a listed folder, named as the listing gave them,
  // in order: nullopt for one that is gone since. A link counts 0, as in a
  // listing.
  FileResult<std::vector<std::optional<std::uint64_t>>> fileSizes(const ListedFolder& folder,
                                                                  const std::vector<std::string>& names) const;
  // The content of a file or of "file:stream".
  FileResult<std::vector<std::uint8_t>> readFile(std::string_view path,
                                                 std::uint64_t limit = kMaxWholeFileRead) const;
  // The content of a file in order, chunk by chunk; never follows a symlink.
  FileStatus readChunks(std::string_view path,
                        const std::function<void(std::span<const std::uint8_t>)>& chunk) const;
  // Writes a file's whole content through a new file in the same folder that
  // then takes the old one's place, so a failed write leaves the old file
  // (and its attributes) as it was. A missing file is created.
  FileStatus replaceFile(std::string_view path, std::string_view content) const;
  FileResult<std::vector<StreamInfo>> listStreams(std::string_view path) const;
  // `path` names a stream: "file:stream".
  FileResult<std::vector<std::uint8_t>> readStream(std::string_view path) const;
  // Writes "file:stream" of an existing file, replacing the stream.
  FileStatus writeStream(std::string_view path, const std::vector<std::uint8_t>& data) const;

 private:
  const DriveMap& drives_;
};

}  // namespace kv::platform
