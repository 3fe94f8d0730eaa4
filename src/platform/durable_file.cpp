/*
 * Writes a file's new content so that a crash leaves either the old file or the new one.
 * openTemporaryBeside creates an exclusive temporary name in the same folder. writeFileDurably
 * fills and closes that file, runs the optional prepare step, then hands it to commitDurably.
 * commitDurably refuses a final name of the wrong type, flushes the temporary file, renames it
 * over the final name and flushes the folder. TemporaryGuard owns the temporary name until the
 * rename succeeds and unlinks it if an exception leaves its scope first. createTemporaryBeside
 * gives the same exclusive empty file to writers that fill it themselves and then call
 * commitDurably.
 */
#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// Reads errno, so it is called right after the failing call, before anything else can change
// errno.
std::error_code lastError() { return {errno, std::system_category()}; }

// A bare name such as "a.ini" has no parent path, so its folder is "."; the temporary file and the
// folder flush both use this.
fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// Removes the temporary file unless it took the final name.
class TemporaryGuard {
 public:
  explicit TemporaryGuard(fs::path path) : path_(std::move(path)) {}
  // Unlink errors are ignored: the guard only runs while an exception is already leaving, or after
  // a failed step.
  ~TemporaryGuard() {
    if (!placed_) ::unlink(path_.c_str());
  }
  // Not copyable, so exactly one guard can unlink a given temporary name.
  TemporaryGuard(const TemporaryGuard&) = delete;
  TemporaryGuard& operator=(const TemporaryGuard&) = delete;
  void placed() { placed_ = true; }

 private:
  fs::path path_;
  bool placed_ = false;
};

struct OpenTemporary {
  fs::path path;
  int fd = -1;
};

OpenTemporary openTemporaryBeside(const fs::path& file, mode_t mode) {
  const fs::path folder = folderOf(file);
  // For "x/a.ini" in process 42 the candidates are "x/.a.ini.kv-42-0" up to "x/.a.ini.kv-42-15";
  // the process id keeps concurrent runs apart.
  const std::string stem = "." + file.filename().string() + ".kv-" + std::to_string(::getpid()) + "-";
  for (int n = 0; n < kMaxTemporaryNames; ++n) {
    fs::path candidate = folder / (stem + std::to_string(n));
    // O_EXCL with O_NOFOLLOW: an entry already there, a link above all, is
    // never opened, let alone written through.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      throw FileWriteError(file, "creating a temporary file", lastError());
    }
    // The mode given to open is cut by the umask; fchmod sets exactly `mode` on the file that is
    // still private at 0600.
    if (::fchmod(fd, mode) != 0) {
      const std::error_code error = lastError();
      ::close(fd);
      ::unlink(candidate.c_str());
      throw FileWriteError(file, "creating a temporary file", error);
    }
    return {std::move(candidate), fd};
  }
  // Every one of the kMaxTemporaryNames names was taken, so the write gives up with file_exists.
  throw FileWriteError(file, "creating a temporary file", std::make_error_code(std::errc::file_exists));
}

// Opens `path` read-only with `flags` and flushes it to the disk.
std::error_code flush(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0)
    return lastError();
  std::error_code error;
  if (::fsync(fd) != 0)
    error = lastError();
  ::close(fd);
  return error;
}

}  // namespace

FileWriteError::FileWriteError(const fs::path& file, const std::string& step, std::error_code code)
    : PlatformError("cannot write " + file.string() + ": " + step + ": " + code.message(), file.string()),
      code_(code) {}

// Only the name is returned; the descriptor is closed because the caller's library opens the file
// itself.
fs::path createTemporaryBeside(const fs::path& file, mode_t mode) {
  OpenTemporary temporary = openTemporaryBeside(file, mode);
  if (::close(temporary.fd) != 0) {
    const std::error_code error = lastError();
    ::unlink(temporary.path.c_str());
    throw FileWriteError(file, "creating a temporary file", error);
  }
  return std::move(temporary.path);
}

void commitDurably(const fs::path& temporary, const fs::path& file) {
  TemporaryGuard guard(temporary);
  struct stat existing {};
  // lstat does not follow a link at the final name, so a link there is judged by its own type, not
  // its target's; ENOENT just means a first write.
  if (::lstat(file.c_str(), &existing) == 0) {
    if (const std::error_code type = host::fileTypeError(existing.st_mode))
      throw FileWriteError(file, "looking at the file it replaces", type);
  } else if (errno != ENOENT) {
    throw FileWriteError(file, "looking at the file it replaces", lastError());
  }
  if (const std::error_code error = flush(temporary, O_NOFOLLOW))
    throw FileWriteError(file, "flushing", error);
  // rename replaces the final name in one step, so readers see either the old file or the new one.
  if (::rename(temporary.c_str(), file.c_str()) != 0)
    throw FileWriteError(file, "renaming into place", lastError());
  // After the rename the temporary name no longer exists, so the guard must not unlink it.
  guard.placed();
  // A file system that cannot flush a folder answers EINVAL: there is
  // nothing more to wait for.
  if (const std::error_code error = flush(folderOf(file), O_DIRECTORY); error && error != std::errc::invalid_argument)
    throw FileWriteError(file, "flushing its folder", error);
}

void writeFileDurably(const fs::path& file, std::string_view bytes, const DurableWriteOptions& options) {
  if (options.createFolders) {
    std::error_code error;
    fs::create_directories(folderOf(file), error);
    if (error)
      throw FileWriteError(file, "creating its folder", error);
  }
  const OpenTemporary temporary = openTemporaryBeside(file, options.mode);
  TemporaryGuard guard(temporary.path);
  std::error_code error;
  while (!bytes.empty() && !error) {
    const ssize_t n = ::write(temporary.fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    // A write of zero bytes would loop forever, so it counts as an I/O error.
    if (n <= 0)
      error = n < 0 ? lastError() : std::make_error_code(std::errc::io_error);
    else
      bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (error) {
    ::close(temporary.fd);
    throw FileWriteError(file, "writing", error);
  }
  // close can report a failed write, so its error stops the commit as well.
  if (::close(temporary.fd) != 0)
    throw FileWriteError(file, "closing", lastError());
  if (options.prepare) {
    if (const std::error_code prepared = options.prepare(temporary.path))
      throw FileWriteError(file, "preparing the new file", prepared);
  }
  // commitDurably takes over the temporary file with its own guard, which removes it if the commit
  // fails.
  guard.placed();
  commitDurably(temporary.path, file);
}

}  // namespace kv::platform
