/*
 * Carries out file operations named by Windows path text on the host. Each method parses the text
 * into a WinPath, resolves it through the DriveMap, then acts on the host path with system calls
 * and the host helpers. existing() and onExisting() share the path from text to a found entry and
 * turn each failure into a FileError. freeDestination does the same for a name that must not exist
 * yet. Failures come back as FileResult or FileStatus values. deleteTree instead collects every
 * removed name and every failure in a TreeDeletion, so one failing entry does not stop the rest.
 */
#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <type_traits>
#include <utility>

#include "platform/durable_file.h"
#include "platform/regular_file.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// Reads errno, so it is called right after the failing call.
std::error_code lastError() { return {errno, std::system_category()}; }

// An empty reason leaves the message to the code.
FileError makeError(std::string_view action, std::string_view path, std::error_code code, std::string reason = {}) {
  return FileError{std::string(action), std::string(path), code, std::move(reason)};
}

FileError makeError(std::string_view action, std::string_view path, std::errc code, std::string reason = {}) {
  return makeError(action, path, std::make_error_code(code), std::move(reason));
}

// A path the caller named, found on the host.
struct Target {
  WinPath win;
  ResolvedPath resolved;
};

// Checked in this order: a UNC path, then an unmapped drive letter; anything else resolved as
// Unknown is blamed on a folder that could not be read.
std::string unknownReason(const DriveMap& drives, const WinPath& win) {
  if (win.isUnc())
    return "network paths are not mapped to host folders";
  if (!drives.root(win.drive()))
    return std::string("drive ") + win.drive() + ": is not mapped to a host folder";
  return "a folder on the way cannot be read";
}

// The error of `action` on `subject` when `win` resolved as Unknown;
// `prefix` goes before the reason.
FileError unresolved(const DriveMap& drives, const WinPath& win, const ResolvedPath& resolved, std::string_view action,
                     std::string_view subject, const std::string& prefix = {}) {
  // A link on the way is reported as FileTypeError::link with the link's Windows path; every other
  // Unknown is no_such_device with the reason from unknownReason.
  if (!resolved.refusal.empty())
    return makeError(action, subject, FileTypeError::link, prefix + resolved.refusal);
  return makeError(action, subject, std::errc::no_such_device, prefix + unknownReason(drives, win));
}

FileResult<WinPath> parsePath(std::string_view path, std::string_view action) {
  auto win = WinPath::parse(path);
  if (!win)
    return makeError(action, path, std::errc::invalid_argument, "not a valid Windows path");
  return std::move(*win);
}

// `path` found on the host, or the error saying why not. With `fileOnly`
// a stream in the path need not exist yet.
FileResult<Target> existing(const DriveMap& drives, std::string_view path, std::string_view action,
                            bool fileOnly = false) {
  auto win = parsePath(path, action);
  if (!win)
    return win.error();
  // With `fileOnly`, "C:\a.txt:s" is resolved as "C:\a.txt", so a stream not yet written still
  // finds its file.
  ResolvedPath resolved = drives.resolve(fileOnly ? win.value().withoutStream() : win.value());
  switch (resolved.state) {
    case PathState::Unknown:
      return unresolved(drives, win.value(), resolved, action, path);
    case PathState::Missing:
      // Unknown is never reported as Missing, so only a path known to be absent gets
      // no_such_file_or_directory.
      return makeError(action, path, std::errc::no_such_file_or_directory);
    case PathState::Exists:
      break;
  }
  return Target{std::move(win).value(), std::move(resolved)};
}

// Runs `act` on the found `path`; the error_code it sets becomes a FileError.
template <typename Act>
auto onExisting(const DriveMap& drives, std::string_view path, std::string_view action, bool fileOnly, Act act) {
  using Value = decltype(act(std::declval<const Target&>(), std::declval<std::error_code&>()));
  using Result = FileResult<Value>;
  auto target = existing(drives, path, action, fileOnly);
  if (!target)
    return Result(target.error());
  std::error_code ec;
  // A void act gives a FileStatus, any other a FileResult of its value; a value produced next to
  // an error is dropped.
  if constexpr (std::is_void_v<Value>) {
    act(target.value(), ec);
    return ec ? Result(makeError(action, path, ec)) : Result();
  } else {
    Value value = act(target.value(), ec);
    return ec ? Result(makeError(action, path, ec)) : Result(std::move(value));
  }
}

// Where a new entry named `to` goes; an error (reported on `subject`) when
// the name is taken in any case or the path is Unknown.
FileResult<fs::path> freeDestination(const DriveMap& drives, std::string_view to, std::string_view action,
                                     std::string_view subject) {
  auto win = parsePath(to, action);
  if (!win)
    return win.error();
  // A new entry is a file or folder, never a stream.
  if (!win.value().stream().empty())
    return makeError(action, subject, std::errc::invalid_argument, std::string(to) + " names a stream");
  ResolvedPath resolved = drives.resolve(win.value());
  if (resolved.state == PathState::Unknown)
    return unresolved(drives, win.value(), resolved, action, subject, std::string(to) + ": ");
  // The lookup ignores case, so "C:\A.TXT" is taken when "C:\a.txt" exists.
  if (resolved.state == PathState::Exists)
    return makeError(action, subject, std::errc::file_exists, std::string(to) + " already exists");
  // For a missing path the existing folders keep their stored case and the rest is as written.
  return std::move(resolved.hostPath);
}

// Compares device and inode of the entries themselves, links included, so two spellings of one
// entry match.
bool sameEntry(const fs::path& a, const fs::path& b) {
  struct stat sa {};
  struct stat sb {};
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// RENAME_NOREPLACE fails when the destination exists, without a gap between check and rename.
std::error_code renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return {};
  if (errno != EINVAL)
    return lastError();
  // File systems without RENAME_NOREPLACE (older FUSE drivers) get a check
  // first; the target is offline, so nothing else renames in it meanwhile.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0)
    return std::make_error_code(std::errc::file_exists);
  if (::rename(from.c_str(), to.c_str()) != 0)
    return lastError();
  return {};
}

// Adds the destination to the reason; a move across host file systems is refused, not turned into
// a copy.
std::string reasonAt(std::string_view to, std::error_code ec) {
  if (ec == std::errc::cross_device_link)
    return std::string(to) + " is on another host file system";
  if (ec == std::errc::file_exists)
    return std::string(to) + " already exists";
  return std::string(to) + ": " + ec.message();
}

// Streams, attributes and, unless the content is new, the last-write time,
// as CopyFile carries them over.
std::error_code copyMetadata(const fs::path& from, const fs::path& to, bool keepWriteTime = true) {
  std::error_code ec;
  const std::vector<StreamInfo> streams = host::listStreams(from, ec);
  for (const StreamInfo& stream : streams) {
    if (ec)
      break;
    const auto data = host::readStream(from, stream.name, ec);
    if (!ec)
      host::writeStream(to, stream.name, data, ec);
  }
  if (ec)
    return ec;
  const FileInfo info = host::readFileInfo(from, ec);
  if (!ec && keepWriteTime)
    host::writeFileTimes(to, FileTimes{std::nullopt, info.lastWriteTime, std::nullopt}, ec);
  if (!ec)
    host::writeAttributes(to, info.attributes, ec);
  return ec;
}

// A host path below no mapped root is shown as host path text.
std::string windowsName(const DriveMap& drives, const fs::path& hostPath) {
  const auto win = drives.hostToWindows(hostPath);
  return win ? win->str() : hostPath.string();
}

struct EntryName {
  std::string name;
  unsigned char type = DT_UNKNOWN;  // as the folder records it; DT_UNKNOWN where it does not
};

std::vector<EntryName> entryNames(int folderFd, std::error_code& ec) {
  std::vector<EntryName> names;
  // fdopendir takes the descriptor it is given and closedir closes it, so a duplicate is used and
  // the caller's folder stays open.
  const int listingFd = ::dup(folderFd);
  DIR* listing = listingFd < 0 ? nullptr : ::fdopendir(listingFd);
  if (!listing) {
    ec = lastError();
    if (listingFd >= 0)
      ::close(listingFd);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    // "." and ".." are not entries of the folder and are never deleted or listed.
    if (name != "." && name != "..")
      names.push_back({std::string(name), entry->d_type});
  }
  ::closedir(listing);
  return names;
}

// The listed folder opened for reading its entries; -1 (and `ec`) when it is
// a link or cannot be opened.
int openListedFolder(const Target& target, std::error_code& ec) {
  // The path names a link itself, which is never entered.
  if (target.resolved.isLink) {
    ec = FileTypeError::link;
    return -1;
  }
  const int fd = ::open(target.resolved.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    ec = lastError();
  return fd;
}

// Removes everything inside the open folder, never following a symlink:
// every step goes through descriptors opened with O_NOFOLLOW.
void deleteContents(const DriveMap& drives, int folderFd, const fs::path& folder, int depth,
                    TreeDeletion& result) {
  // Each failure is kept with its Windows name, and the walk goes on with the next entry.
  const auto fail = [&](const fs::path& where, std::error_code ec, std::string reason = {}) {
    result.failures.push_back(makeError("delete", windowsName(drives, where), ec, std::move(reason)));
  };
  std::error_code ec;
  const std::vector<EntryName> entries = entryNames(folderFd, ec);
  // An unreadable listing is recorded; the loop then has no entries and the folder's own removal
  // fails later.
  if (ec)
    fail(folder, ec);
  for (const auto& [name, type] : entries) {
    const fs::path child = folder / name;
    struct stat st {};
    // A link, even to a folder, is not followed: it is unlinked as an entry and its target is left
    // alone.
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      fail(child, lastError());
      continue;
    }
    const bool isFolder = S_ISDIR(st.st_mode);
    if (isFolder) {
      // Deep trees stop at kMaxTreeDepth levels; that folder stays, so each folder above it also
      // fails to be removed as not empty.
      if (depth >= kMaxTreeDepth) {
        fail(child, std::make_error_code(std::errc::filename_too_long),
             "nested deeper than " + std::to_string(kMaxTreeDepth) + " folders");
        continue;
      }
      const int childFd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (childFd < 0) {
        fail(child, lastError());
        continue;
      }
      // The children are removed before the folder itself, so `removed` lists children before
      // their parents.
      deleteContents(drives, childFd, child, depth + 1, result);
      ::close(childFd);
    }
    // A folder that still holds anything fails here with its own error.
    if (::unlinkat(folderFd, name.c_str(), isFolder ? AT_REMOVEDIR : 0) != 0)
      fail(child, lastError());
    else
      result.removed.push_back(windowsName(drives, child));
  }
}

// Reads what is left of `fd` in blocks; false with `ec` set on an error.
bool readAll(int fd, const std::function<void(std::span<const std::uint8_t>)>& chunk, std::error_code& ec) {
  // One 1 MiB block is reused, so the span given to `chunk` is only valid during that call.
  std::vector<std::uint8_t> block(1 << 20);
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      ec = lastError();
      return false;
    }
    // Zero bytes read means the end of the file.
    if (n == 0)
      return true;
    chunk(std::span<const std::uint8_t>(block.data(), static_cast<std::size_t>(n)));
  }
}

bool writeFully(int fd, std::string_view content) {
  while (!content.empty()) {
    // Short writes continue with the rest, and EINTR retries.
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The rest of `in` into the new file `to`, which must not exist yet; a
// failed copy leaves no file.
std::error_code copyContent(int in, const fs::path& to, mode_t mode) {
  // O_EXCL with O_NOFOLLOW makes the copy fail when anything, a link included, took the name after
  // freeDestination looked; the mode is cut by the umask.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (out < 0)
    return lastError();
  std::error_code ec;
  readAll(in, [&](std::span<const std::uint8_t> chunk) {
    if (!ec && !writeFully(out, std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size())))
      ec = lastError();
  }, ec);
  if (::close(out) != 0 && !ec)
    ec = lastError();
  // The half-written copy is removed, so a failed copy leaves no file.
  if (ec)
    ::unlink(to.c_str());
  return ec;
}

constexpr std::size_t kShredBlock = 64 * 1024;

// One pass over the first `size` bytes with `fill`, or with random bytes,
// flushed to the disk before the next pass.
std::error_code overwritePass(int fd, off_t size, bool random, unsigned char fill) {
  // One engine per thread, seeded once from random_device.
  thread_local std::mt19937 engine{std::random_device{}()};
  std::vector<unsigned char> block(kShredBlock, fill);
  // Every pass starts again at the first byte.
  if (::lseek(fd, 0, SEEK_SET) != 0)
    return lastError();
  for (off_t left = size; left > 0;) {
    if (random)
      std::generate(block.begin(), block.end(), [] { return static_cast<unsigned char>(engine()); });
    // For a 100000-byte file the pass writes 65536 bytes, then 34464.
    const auto chunk = static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(block.size())));
    if (!writeFully(fd, std::string_view(reinterpret_cast<const char*>(block.data()), chunk)))
      return lastError();
    left -= static_cast<off_t>(chunk);
  }
  return ::fsync(fd) == 0 ? std::error_code() : lastError();
}

}  // namespace

PathState FileOps::state(std::string_view path) const {
  const auto win = WinPath::parse(path);
  // Malformed text is Unknown, never Missing.
  return win ? drives_.resolve(*win).state : PathState::Unknown;
}

FileResult<FileInfo> FileOps::info(std::string_view path) const {
  return onExisting(drives_, path, "read the information of", false, [](const Target& target, std::error_code& ec) {
    return host::readFileInfo(target.resolved.hostPath, ec);
  });
}

FileStatus FileOps::setAttributes(std::string_view path, std::uint32_t attributes) const {
  return onExisting(drives_, path, "set the attributes of", false, [&](const Target& target, std::error_code& ec) {
    host::writeAttributes(target.resolved.hostPath, attributes, ec);
  });
}

// Two separate lookups: for example current 0x21 with set 0x2 and clear 0x1 gives 0x22, which
// setAttributes then cuts to the settable bits.
FileStatus FileOps::changeAttributes(std::string_view path, std::uint32_t set, std::uint32_t clear) const {
  auto current = info(path);
  if (!current)
    return current.error();
  return setAttributes(path, (current.value().attributes & ~clear) | set);
}

FileStatus FileOps::setTimes(std::string_view path, const FileTimes& times) const {
  return onExisting(drives_, path, "set the times of", false, [&](const Target& target, std::error_code& ec) {
    host::writeFileTimes(target.resolved.hostPath, times, ec);
  });
}

FileStatus FileOps::move(std::string_view from, std::string_view to) const {
  constexpr std::string_view kAction = "move";
  auto source = existing(drives_, from, kAction);
  if (!source)
    return source.error();
  const WinPath& sourceWin = source.value().win;
  // Only a whole file or folder is moved.
  if (!sourceWin.stream().empty())
    return makeError(kAction, from, std::errc::invalid_argument, "streams are not moved");
  if (sourceWin.isRoot())
    return makeError(kAction, from, std::errc::invalid_argument, "a drive's root is not moved");
  const fs::path& hostFrom = source.value().resolved.hostPath;

  // Failures about the destination are reported on `from`, with `to` named in the reason.
  auto destination = freeDestination(drives_, to, kAction, from);
  fs::path hostTo;
  if (destination) {
    hostTo = std::move(destination).value();
  } else {
    // The same entry under another case is a rename to that case.
    const auto toWin = WinPath::parse(to);
    const ResolvedPath taken = toWin ? drives_.resolve(*toWin) : ResolvedPath{};
    // Only a destination taken by the source itself, under another case, goes on; anything else
    // taken, or any other error, stops the move.
    if (destination.error().code != std::errc::file_exists || !sameEntry(hostFrom, taken.hostPath))
      return destination.error();
    // The stored folder path with the new last name as written: "C:\Foo" to "C:\FOO" renames the
    // entry Foo to FOO.
    hostTo = taken.hostPath.parent_path() / toWin->fileName();
    // The exact same name is already in place, so there is nothing to do.
    if (hostTo == hostFrom)
      return {};
  }
  if (const std::error_code ec = renameNoReplace(hostFrom, hostTo))
    return makeError(kAction, from, ec, reasonAt(to, ec));
  return {};
}

FileStatus FileOps::copyFile(std::string_view from, std::string_view to) const {
  constexpr std::string_view kAction = "copy";
  auto source = existing(drives_, from, kAction);
  if (!source)
    return source.error();
  if (!source.value().win.stream().empty())
    return makeError(kAction, from, std::errc::invalid_argument, "streams are copied with their file");
  const fs::path& hostFrom = source.value().resolved.hostPath;
  std::error_code ec;
  struct stat st {};
  // The source is opened as a regular file before the destination is checked; `st` gives the
  // permission bits the copy keeps.
  const int in = host::openRegularFile(hostFrom, O_RDONLY, ec, &st);
  if (in < 0)
    return makeError(kAction, from, ec);
  auto destination = freeDestination(drives_, to, kAction, from);
  if (!destination) {
    ::close(in);
    return destination.error();
  }
  const fs::path& hostTo = destination.value();
  ec = copyContent(in, hostTo, st.st_mode & 07777);
  ::close(in);
  if (ec)
    return makeError(kAction, from, ec, reasonAt(to, ec));
  ec = copyMetadata(hostFrom, hostTo);
  // The copy is removed when its metadata cannot be carried over, so no partial copy remains.
  if (ec) {
    ::unlink(hostTo.c_str());
    return makeError(kAction, from, ec, reasonAt(to, ec));
  }
  return {};
}

FileStatus FileOps::deleteFile(std::string_view path) const {
  constexpr std::string_view kAction = "delete file";
  auto target = existing(drives_, path, kAction);
  if (!target)
    return target.error();
  const ResolvedPath& resolved = target.value().resolved;
  std::error_code ec;
  // A path with a stream deletes only that stream; the file stays.
  if (!target.value().win.stream().empty()) {
    host::deleteStream(resolved.hostPath, resolved.stream, ec);
  } else {
    struct stat st {};
    // Folders are refused with is_a_directory and left to deleteTree; a link is unlinked itself,
    // never its target.
    if (::lstat(resolved.hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      ec = std::make_error_code(std::errc::is_a_directory);
    else if (::unlink(resolved.hostPath.c_str()) != 0)
      ec = lastError();
  }
  if (ec)
    return makeError(kAction, path, ec);
  return {};
}

FileStatus FileOps::shredFile(std::string_view path, int passes) const {
  constexpr std::string_view kAction = "shred file";
  auto target = existing(drives_, path, kAction);
  if (!target)
    return target.error();
  if (!target.value().win.stream().empty())
    return makeError(kAction, path, std::errc::invalid_argument, "a stream is not its file's data");
  const fs::path& host = target.value().resolved.hostPath;
  std::error_code ec;
  const int fd = host::openRegularFile(host, O_WRONLY, ec);
  if (fd < 0)
    return makeError(kAction, path, ec);
  // Seeking to the end gives the size to overwrite.
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0)
    ec = lastError();
  // Fixed patterns alternate with random data; the last pass is random.
  for (int pass = 0; !ec && pass < passes; ++pass)
    ec = overwritePass(fd, size, pass % 2 == 0 || pass == passes - 1, pass % 4 == 1 ? 0x00 : 0xFF);
  ::close(fd);
  // The file is unlinked only after every pass was written and flushed.
  if (!ec && ::unlink(host.c_str()) != 0)
    ec = lastError();
  if (ec)
    return makeError(kAction, path, ec);
  return {};
}

FileStatus FileOps::createFolders(std::string_view path) const {
  constexpr std::string_view kAction = "create folder";
  auto win = parsePath(path, kAction);
  if (!win)
    return win.error();
  if (!win.value().stream().empty())
    return makeError(kAction, path, std::errc::invalid_argument, "names a stream");
  const ResolvedPath resolved = drives_.resolve(win.value());
  std::error_code ec;
  switch (resolved.state) {
    case PathState::Unknown:
      return unresolved(drives_, win.value(), resolved, kAction, path);
    // An existing folder is success; a link or a file of that name is not.
    case PathState::Exists:
      if (resolved.isLink)
        return makeError(kAction, path, FileTypeError::link);
      if (fs::is_directory(resolved.hostPath, ec))
        return {};
      return makeError(kAction, path, std::errc::file_exists, "a file of that name exists");
    case PathState::Missing:
      break;
  }
  // Every missing folder on the way is made, named as written in the path.
  fs::create_directories(resolved.hostPath, ec);
  if (ec)
    return makeError(kAction, path, ec);
  return {};
}

TreeDeletion FileOps::deleteTree(std::string_view path) const {
  constexpr std::string_view kAction = "delete folder";
  TreeDeletion result;
  auto target = existing(drives_, path, kAction);
  if (!target) {
    result.failures.push_back(target.error());
    return result;
  }
  // A drive's root, or a path with a stream, is never deleted.
  if (!target.value().win.stream().empty() || target.value().win.isRoot()) {
    result.failures.push_back(
        makeError(kAction, path, std::errc::invalid_argument, "only a folder below a drive's root is deleted"));
    return result;
  }
  const fs::path& host = target.value().resolved.hostPath;
  struct stat st {};
  // lstat does not follow a link: only a real folder is entered; a link or file is unlinked
  // itself.
  if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      result.failures.push_back(makeError(kAction, path, lastError()));
      return result;
    }
    // The walk starts at depth 1, the folder named by the caller.
    deleteContents(drives_, fd, host, 1, result);
    ::close(fd);
    // The folder goes only once empty; anything left keeps it, and that failure is added to the
    // entries' own failures.
    if (::rmdir(host.c_str()) != 0)
      result.failures.push_back(makeError(kAction, path, lastError()));
    else
      result.removed.push_back(windowsName(drives_, host));
  } else if (::unlink(host.c_str()) != 0) {
    result.failures.push_back(makeError(kAction, path, lastError()));
  } else {
    result.removed.push_back(windowsName(drives_, host));
  }
  return result;
}

FileResult<std::vector<StreamInfo>> FileOps::listStreams(std::string_view path) const {
  // With `fileOnly`, a path naming a stream still lists its file's streams.
  return onExisting(drives_, path, "list the streams of", true, [](const Target& target, std::error_code& ec) {
    return host::listStreams(target.resolved.hostPath, ec);
  });
}

FileResult<std::vector<std::uint8_t>> FileOps::readStream(std::string_view path) const {
  constexpr std::string_view kAction = "read stream";
  auto target = existing(drives_, path, kAction);
  if (!target)
    return target.error();
  const ResolvedPath& resolved = target.value().resolved;
  // The stream must exist, so its stored name from the lookup is read.
  if (resolved.stream.empty())
    return makeError(kAction, path, std::errc::invalid_argument, "the path names no stream");
  std::error_code ec;
  std::vector<std::uint8_t> data = host::readStream(resolved.hostPath, resolved.stream, ec);
  if (ec)
    return makeError(kAction, path, ec);
  return data;
}

FileStatus FileOps::writeStream(std::string_view path, const std::vector<std::uint8_t>& data) const {
  constexpr std::string_view kAction = "write stream";
  auto target = existing(drives_, path, kAction, true);
  if (!target)
    return target.error();
  // The stream may be new, so its name is taken as written, not from the lookup.
  const std::string& stream = target.value().win.stream();
  if (stream.empty())
    return makeError(kAction, path, std::errc::invalid_argument, "the path names no stream");
  std::error_code ec;
  host::writeStream(target.value().resolved.hostPath, stream, data, ec);
  if (ec)
    return makeError(kAction, path, ec);
  return {};
}

FileResult<std::vector<FolderEntry>> FileOps::list(std::string_view folder) const {
  return onExisting(drives_, folder, "list the folder", false, [](const Target& target, std::error_code& ec) {
    std::vector<FolderEntry> entries;
    // A listing that cannot be opened or read fails the whole call.
    const int fd = openListedFolder(target, ec);
    if (fd < 0)
      return entries;
    const std::vector<EntryName> names = entryNames(fd, ec);
    // Asked once for the folder; each entry then is read by name within the open folder.
    const bool ntfsDriver = host::mayBeNtfsDriver(fd);
    entries.reserve(names.size());
    for (const EntryName& entry : names) {
      std::error_code entryError;
      FileInfo info = host::readFileInfo(target.resolved.hostPath / entry.name, entryError, ntfsDriver, fd);
      // An entry gone since the listing is simply not there.
      if (!entryError)
        entries.push_back({entry.name, std::move(info)});
    }
    ::close(fd);
    return entries;
  });
}

FileResult<FolderKinds> FileOps::listKinds(std::string_view folder) const {
  return onExisting(drives_, folder, "list the folder", false, [&](const Target& target, std::error_code& ec) {
    FolderKinds listed;
    const int fd = openListedFolder(target, ec);
    if (fd < 0)
      return listed;
    // The listing remembers the folder's text and host path so fileSizes can find it again.
    listed.folder.path_ = folder;
    listed.folder.host_ = target.resolved.hostPath;
    std::vector<EntryName> names = entryNames(fd, ec);
    const bool ntfsDriver = host::mayBeNtfsDriver(fd);
    listed.entries.reserve(names.size());
    for (EntryName& entry : names) {
      // A plain file needs nothing more until its size is asked for; NTFS
      // drivers may mark one as a reparse point of their own.
      if (entry.type == DT_REG && !ntfsDriver) {
        listed.entries.push_back({std::move(entry.name)});
        continue;
      }
      std::error_code entryError;
      const FileInfo info = host::readEntryKind(target.resolved.hostPath, fd, entry.name, entryError, ntfsDriver);
      if (!entryError)
        listed.entries.push_back({std::move(entry.name), info.isDirectory(),
                                  (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, info.size});
    }
    ::close(fd);
    return listed;
  });
}

FileResult<std::vector<std::optional<std::uint64_t>>> FileOps::fileSizes(const ListedFolder& folder,
                                                                         const std::vector<std::string>& names) const {
  constexpr std::string_view kAction = "read the sizes of the files of";
  // The folder is opened where the listing found it, refusing a link on the
  // way; where that fails (a link above the target, a kernel without
  // openat2) it is found anew.
  open_how how{.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC, .mode = 0, .resolve = RESOLVE_NO_SYMLINKS};
  // RESOLVE_NO_SYMLINKS refuses a link anywhere along the whole host path.
  int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, folder.host_.c_str(), &how, sizeof how));
  if (fd < 0) {
    auto target = existing(drives_, folder.path_, kAction);
    if (!target)
      return target.error();
    std::error_code ec;
    fd = openListedFolder(target.value(), ec);
    if (fd < 0)
      return makeError(kAction, folder.path_, ec);
  }
  std::vector<std::optional<std::uint64_t>> sizes;
  sizes.reserve(names.size());
  for (const std::string& name : names) {
    struct statx st {};
    // A name must be one entry of this folder: empty, ".", ".." and names with "/" get no size.
    const bool plainName = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
    // The sizes keep the order of `names`: empty for a name not found or unreadable, 0 for links
    // and folders, the size otherwise.
    if (!plainName || ::statx(fd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE, &st) != 0)
      sizes.emplace_back();
    else
      sizes.emplace_back(S_ISLNK(st.stx_mode) || S_ISDIR(st.stx_mode) ? 0 : st.stx_size);
  }
  ::close(fd);
  return sizes;
}

FileResult<std::vector<std::uint8_t>> FileOps::readFile(std::string_view path, std::uint64_t limit) const {
  return onExisting(drives_, path, "read file", false, [&](const Target& target, std::error_code& ec) {
    std::vector<std::uint8_t> content;
    if (!target.resolved.stream.empty()) {
      content = host::readStream(target.resolved.hostPath, target.resolved.stream, ec);
      // A stream is read whole before its size is checked: with limit 10, an 11-byte stream fails
      // with file_too_large.
      if (!ec && content.size() > limit)
        ec = std::make_error_code(std::errc::file_too_large);
      return content;
    }
    struct stat st {};
    const int fd = host::openRegularFile(target.resolved.hostPath, O_RDONLY, ec, &st);
    if (fd < 0)
      return content;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The recorded size is checked before reading; the running check below also catches a file
    // that grew meanwhile.
    if (size > limit) {
      ec = std::make_error_code(std::errc::file_too_large);
    } else {
      content.reserve(static_cast<std::size_t>(size));
      readAll(fd, [&](std::span<const std::uint8_t> chunk) {
        if (content.size() + chunk.size() > limit) {
          ec = std::make_error_code(std::errc::file_too_large);
          return;
        }
        content.insert(content.end(), chunk.begin(), chunk.end());
      }, ec);
    }
    ::close(fd);
    return content;
  });
}

FileStatus FileOps::readChunks(std::string_view path,
                               const std::function<void(std::span<const std::uint8_t>)>& chunk) const {
  return onExisting(drives_, path, "read file", false, [&](const Target& target, std::error_code& ec) {
    if (!target.resolved.stream.empty()) {
      const auto content = host::readStream(target.resolved.hostPath, target.resolved.stream, ec);
      // A stream is handed over in one chunk; a file's content comes in blocks of up to 1 MiB.
      if (!ec)
        chunk(content);
      return;
    }
    const int fd = host::openRegularFile(target.resolved.hostPath, O_RDONLY, ec);
    if (fd < 0)
      return;
    readAll(fd, chunk, ec);
    ::close(fd);
  });
}

FileStatus FileOps::replaceFile(std::string_view path, std::string_view content) const {
  constexpr std::string_view kAction = "write file";
  auto win = parsePath(path, kAction);
  if (!win)
    return win.error();
  // Only a file is written, never a stream or a drive's root.
  if (!win.value().stream().empty() || win.value().isRoot())
    return makeError(kAction, path, std::errc::invalid_argument, "only a file is written");
  // A missing file is created, but no missing folder on the way is made, since createFolders stays
  // false.
  const ResolvedPath resolved = drives_.resolve(win.value());
  if (resolved.state == PathState::Unknown)
    return unresolved(drives_, win.value(), resolved, kAction, path);
  const fs::path& host = resolved.hostPath;
  struct stat old {};
  const bool existed = ::lstat(host.c_str(), &old) == 0;
  // An existing link, folder, FIFO or device at the name is refused and left as it is.
  if (existed && !S_ISREG(old.st_mode))
    return makeError(kAction, path, S_ISLNK(old.st_mode) ? FileTypeError::link : FileTypeError::notRegularFile);

  DurableWriteOptions options;
  // A replaced file keeps its permission bits; a new one gets 0644.
  options.mode = existed ? (old.st_mode & 07777) : 0644;
  // The new content keeps the old file's streams and attributes.
  if (existed)
    options.prepare = [&](const fs::path& temporary) { return copyMetadata(host, temporary, false); };
  try {
    writeFileDurably(host, content, options);
  } catch (const FileWriteError& e) {
    // Only the error code is kept; the Windows path names the failure instead of the host path.
    return makeError(kAction, path, e.code());
  }
  return {};
}

}  // namespace kv::platform
