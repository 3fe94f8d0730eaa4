#include "core/single_instance.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/lock_files.h"

namespace kv::core {
namespace fs = std::filesystem;

fs::path singleInstanceLockFile(const fs::path& executable) { return runtimeLockFile("tarvexkv", executable); }

SingleInstanceLock::SingleInstanceLock(const fs::path& executable) {
  fd_ = openLockFile(singleInstanceLockFile(executable));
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
