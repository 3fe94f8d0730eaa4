/*
 * Names and opens per-account lock files kept outside any target. The name combines a kind, the
 * effective user id and an MD5 digest of the guarded path's real form. The file goes in
 * $XDG_RUNTIME_DIR when that is set and non-empty, else the temporary folder, else "/tmp".
 */
#include "core/lock_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "rules/md5_text.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {
constexpr mode_t kLockFileMode = 0600;
}

fs::path runtimeLockFile(std::string_view kind, const fs::path& guarded) {
  std::error_code ec;
  // A path that does not exist cannot be made canonical, so its absolute form is digested instead;
  // the same input then always names the same lock.
  fs::path real = fs::canonical(guarded, ec);
  if (ec) real = fs::absolute(guarded);
  const std::string name =
      std::string(kind) + "-" + std::to_string(::geteuid()) + "-" + rules::md5LowerHex(real.string()) + ".lock";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return fs::path(runtime) / name;
  const fs::path temp = fs::temp_directory_path(ec);
  return (ec ? fs::path("/tmp") : temp) / name;
}

int openLockFile(const fs::path& file) {
  // O_NOFOLLOW refuses a symbolic link at the final component, O_CLOEXEC keeps the descriptor out
  // of child programs, and 0600 (less the umask) keeps the file private.
  return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
}

}  // namespace kv::core
