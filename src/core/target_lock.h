// One run at a time writes an installation: whichever of tarvexkv and kvreg
// comes second stops at once and names the target and the run that holds
// it, rather than both committing hives over each other. The lock is an
// flock on a lock file of the account's runtime folder named by the
// target's real path; nothing is written into the target for it.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/core_error.h"

namespace kv::core {

class TargetBusyError : public CoreError {
 public:
  using CoreError::CoreError;
};

class TargetLock {
 public:
  // Takes the lock of `target` for `program` (named to a run that comes
  // second). Throws TargetBusyError when another run holds it. A lock file
  // that cannot be opened lets the run go on: a broken runtime folder must
  // not stop a rescue.
  TargetLock(const std::filesystem::path& target, std::string_view program);
  ~TargetLock();
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace kv::core
