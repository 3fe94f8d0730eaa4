/*
 * Wraps the Linux l*xattr calls so that a path's own extended attributes, never a symlink's
 * target, are read, written, removed and listed, with errors in a std::error_code instead of
 * errno. Reads and lists first ask the kernel for the size, then fetch into a buffer of that size,
 * and repeat the pair when the data grew in between.
 */
#include "platform/host_xattr.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

namespace kv::platform::host {
namespace {

// The value can grow between asking its size and reading it; a few rounds
// settle that.
constexpr int kSizeRaceRetries = 3;

// ENODATA is a missing attribute and ENOTSUP a file system without attributes; readXattr reports
// both as nullopt with `ec` clear.
bool isAbsent(int error) { return error == ENODATA || error == ENOTSUP; }

std::error_code lastError() { return {errno, std::system_category()}; }

}  // namespace

std::optional<std::vector<std::uint8_t>> readXattr(const std::filesystem::path& path, const std::string& name,
                                                   std::error_code& ec) {
  ec.clear();
  for (int attempt = 0; attempt < kSizeRaceRetries; ++attempt) {
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) {
      if (!isAbsent(errno))
        ec = lastError();
      return std::nullopt;
    }
    if (static_cast<std::size_t>(size) > kMaxXattrValueBytes) {
      ec = std::make_error_code(std::errc::value_too_large);
      return std::nullopt;
    }
    std::vector<std::uint8_t> value(static_cast<std::size_t>(size));
    const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    // The value may have shrunk since its size was asked; the resize keeps only the bytes
    // returned.
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    // ERANGE means the value outgrew the buffer, so the next round asks its size again.
    if (errno != ERANGE) {
      if (!isAbsent(errno))
        ec = lastError();
      return std::nullopt;
    }
  }
  ec = std::make_error_code(std::errc::resource_unavailable_try_again);
  return std::nullopt;
}

void writeXattr(const std::filesystem::path& path, const std::string& name, const std::uint8_t* data,
                std::size_t size, std::error_code& ec) {
  ec.clear();
  if (::lsetxattr(path.c_str(), name.c_str(), data, size, 0) != 0)
    ec = lastError();
}

void removeXattr(const std::filesystem::path& path, const std::string& name, std::error_code& ec) {
  ec.clear();
  if (::lremovexattr(path.c_str(), name.c_str()) != 0)
    ec = lastError();
}

std::vector<std::string> listXattrs(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  for (int attempt = 0; attempt < kSizeRaceRetries; ++attempt) {
    const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
    if (size < 0) {
      // Only ENOTSUP counts as having no names; any other failure, a missing path included, sets
      // `ec`.
      if (errno != ENOTSUP)
        ec = lastError();
      return {};
    }
    std::string list(std::min(static_cast<std::size_t>(size), kMaxXattrListBytes), '\0');
    const ssize_t got = ::llistxattr(path.c_str(), list.data(), list.size());
    if (got < 0) {
      if (errno == ERANGE)
        continue;
      ec = lastError();
      return {};
    }
    list.resize(static_cast<std::size_t>(got));
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < list.size()) {
      // Names come NUL-terminated, e.g. "user.a\0user.b\0" gives user.a and user.b; empty pieces
      // are skipped.
      const std::size_t end = std::min(list.find('\0', pos), list.size());
      if (end > pos)
        names.emplace_back(list, pos, end - pos);
      pos = end + 1;
    }
    return names;
  }
  ec = std::make_error_code(std::errc::resource_unavailable_try_again);
  return {};
}

}  // namespace kv::platform::host
