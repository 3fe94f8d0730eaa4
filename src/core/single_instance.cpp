#include "core/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "rules/md5_text.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {
constexpr mode_t kLockFileMode = 0600;
}

fs::path singleInstanceLockFile(const fs::path& executable) {
  std::error_code ec;
  fs::path real = fs::canonical(executable, ec);
  if (ec) real = fs::absolute(executable);
  const std::string name = "tarvexkv-" + std::to_string(::geteuid()) + "-" + rules::md5LowerHex(real.string()) + ".lock";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return fs::path(runtime) / name;
  const fs::path temp = fs::temp_directory_path(ec);
  return (ec ? fs::path("/tmp") : temp) / name;
}

SingleInstanceLock::SingleInstanceLock(const fs::path& executable) {
  const fs::path file = singleInstanceLockFile(executable);
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
  if (fd_ < 0) {
    acquired_ = true;
    return;
  }
  // Only another holder keeps this copy from running; a file system
  // without locks does not.
  acquired_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kv::core
