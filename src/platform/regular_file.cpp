/*
 * Opens a path only when it names a regular file, and checks that twice. lstat looks at the entry
 * without following a link. Then the descriptor opened with O_NOFOLLOW is checked by fstat against
 * the same device and inode. FileTypeCategory gives the FileTypeError codes their messages, so a
 * caller gets one error_code whether the cause is the file's type or the system.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kv::platform {
namespace {

class FileTypeCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "file type"; }
  std::string message(int value) const override {
    switch (static_cast<FileTypeError>(value)) {
      case FileTypeError::notRegularFile:
        return "not a regular file";
      case FileTypeError::link:
        return "a link, which is never followed";
    }
    return "unknown file type error";
  }
};

}  // namespace

std::error_code make_error_code(FileTypeError error) {
  static const FileTypeCategory category;
  return {static_cast<int>(error), category};
}

namespace host {

// Directories map to the standard is_a_directory, so callers can test for them with std::errc.
// Links and every other non-regular type (FIFO, device, socket) get a FileTypeError.
std::error_code fileTypeError(mode_t mode) {
  if (S_ISREG(mode))
    return {};
  if (S_ISDIR(mode))
    return std::make_error_code(std::errc::is_a_directory);
  if (S_ISLNK(mode))
    return FileTypeError::link;
  return FileTypeError::notRegularFile;
}

int openRegularFile(const std::filesystem::path& file, int flags, std::error_code& ec, struct stat* info) {
  struct stat before {};
  if (::lstat(file.c_str(), &before) != 0) {
    ec = {errno, std::system_category()};
    return -1;
  }
  if ((ec = fileTypeError(before.st_mode)))
    return -1;
  const int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // ELOOP here means the entry became a link after lstat looked, since O_NOFOLLOW refuses to
    // follow a link in the last component.
    ec = errno == ELOOP ? std::error_code(FileTypeError::link) : std::error_code(errno, std::system_category());
    return -1;
  }
  // The entry may have been replaced between the look and the open.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0)
    ec = {errno, std::system_category()};
  else if (opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)
    ec = FileTypeError::notRegularFile;
  else
    ec = fileTypeError(opened.st_mode);
  if (ec) {
    ::close(fd);
    return -1;
  }
  if (info)
    *info = opened;
  return fd;
}

}  // namespace host
}  // namespace kv::platform
