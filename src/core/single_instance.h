// One running copy per executable file. Copies of the program in other
// folders run side by side; two copies of the same file started at the same
// moment must leave exactly one running, so the check is an atomic lock, not
// a count of processes.
#pragma once

#include <filesystem>

namespace kv::core {

class SingleInstanceLock {
 public:
  // Takes the lock of `executable` (its real path is the key) when no other
  // process holds it. A lock file that cannot be opened at all lets the
  // program run: a broken temporary folder must not stop a rescue.
  explicit SingleInstanceLock(const std::filesystem::path& executable);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // False when another process runs the same executable file.
  bool acquired() const { return acquired_; }

 private:
  int fd_ = -1;
  bool acquired_ = false;
};

// The lock file of an executable: in $XDG_RUNTIME_DIR (private to the
// account) or the temporary folder, named by the account and a digest of the
// executable's real path.
std::filesystem::path singleInstanceLockFile(const std::filesystem::path& executable);

}  // namespace kv::core
