// Opening a file of the target only when it is a plain file. A FIFO blocks
// the open until something writes to it, a device may act on being opened,
// and a link may lead out of the target: the type is looked at without
// opening, and the opened descriptor is checked once more.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <type_traits>

namespace kv::platform {

// Why an existing entry was not opened or not passed through.
enum class FileTypeError { notRegularFile = 1, link };

std::error_code make_error_code(FileTypeError error);

}  // namespace kv::platform

template <>
struct std::is_error_code_enum<kv::platform::FileTypeError> : std::true_type {};

namespace kv::platform::host {

// Why an entry of `mode` is no regular file (is_a_directory, a FileTypeError);
// empty for a regular file.
std::error_code fileTypeError(mode_t mode);

// `file` opened with `flags` (O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC added),
// or -1 with `ec` set: is_a_directory, FileTypeError::link or
// FileTypeError::notRegularFile for what is no regular file, else the
// system's error. `info` receives the open file's status when given.
int openRegularFile(const std::filesystem::path& file, int flags, std::error_code& ec, struct stat* info = nullptr);

}  // namespace kv::platform::host
