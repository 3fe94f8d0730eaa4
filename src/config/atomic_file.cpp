#include "config/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace kv::config {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& file, const std::string& step, int error) {
  throw FileWriteError("cannot write " + file.string() + ": " + step + ": " + std::strerror(error));
}

// Closes and removes the temporary file unless it was renamed into place.
struct TempFile {
  std::string path;
  int fd = -1;
  bool placed = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!placed && !path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

void writeFileAtomically(const fs::path& file, std::string_view bytes) {
  std::error_code ec;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  fs::create_directories(folder, ec);
  if (ec) fail(file, "creating its folder", ec.value());

  TempFile temp;
  temp.path = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  // mkstemp creates the file readable and writable by its owner only:
  // settings files name programs to start and stay private to the account.
  temp.fd = ::mkstemp(temp.path.data());
  if (temp.fd < 0) {
    const int error = errno;
    temp.path.clear();
    fail(file, "creating a temporary file", error);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(temp.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(file, "writing", errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(temp.fd) != 0) fail(file, "flushing", errno);
  const int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) fail(file, "closing", errno);
  if (::rename(temp.path.c_str(), file.c_str()) != 0) fail(file, "renaming into place", errno);
  temp.placed = true;
}

}  // namespace kv::config
