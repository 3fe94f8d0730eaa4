/*
 * Keeps two runs from working on the same target at once through an exclusive non-blocking flock
 * on a per-target lock file. The file's text names the holder, so a refused run can say who holds
 * the lock.
 */
#include "core/target_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "core/lock_files.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

// The holder's line: "kvreg import (process 1234)".
constexpr std::size_t kMaxHolderText = 200;

std::string holderOf(int fd) {
  std::string text(kMaxHolderText, '\0');
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  // A failed or empty read gives an empty text; control characters become spaces so the holder
  // shows on one line.
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  std::replace_if(text.begin(), text.end(), [](char c) { return c < ' ' || c == 0x7F; }, ' ');
  return text;
}

}  // namespace

TargetLock::TargetLock(const fs::path& target, std::string_view program) {
  fd_ = openLockFile(runtimeLockFile("tarvexkv-target", target));
  // A lock file that cannot be opened lets the run go on without a lock.
  if (fd_ < 0) return;
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // A file system without locks cannot keep runs apart; it does not stop one.
    if (errno != EWOULDBLOCK) return;
    const std::string holder = holderOf(fd_);
    ::close(fd_);
    fd_ = -1;
    throw TargetBusyError("target " + target.string() + " is in use by " +
                          (holder.empty() ? std::string("another run") : holder) +
                          "; try again when it has finished");
  }
  const std::string holder = std::string(program) + " (process " + std::to_string(::getpid()) + ")";
  // The file is emptied first so that no tail of a longer earlier holder remains.
  if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, holder.data(), holder.size(), 0);
}

TargetLock::~TargetLock() {
  if (fd_ < 0) return;
  (void)!::ftruncate(fd_, 0);
  ::close(fd_);
}

}  // namespace kv::core
