/*
 * Decides whether fixes may be written to a target volume. It checks the hibernation file's
 * signature first, then the mount's read-only flag, and returns the refusal text for the first one
 * that applies, or an empty string when neither does.
 */
#include "platform/volume_state.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>

#include "platform/regular_file.h"
#include "platform/text_codec.h"

namespace kv::platform {
namespace fs = std::filesystem;

namespace {

// hiberfil.sys starts with "hibr" (any case) while it holds a session to
// resume; Windows wipes or rewrites the signature once it has resumed.
bool holdsHibernatedSession(const fs::path& file) {
  std::error_code ec;
  // A file that cannot be opened as a regular file counts as holding no session, so a missing
  // hiberfil.sys never blocks writing.
  const int fd = host::openRegularFile(file, O_RDONLY, ec);
  if (fd < 0) return false;
  std::array<char, 4> signature{};
  // A short read, as from a file under four bytes, also counts as no session.
  const bool read = ::read(fd, signature.data(), signature.size()) == static_cast<ssize_t>(signature.size());
  ::close(fd);
  return read && equalsNoCase(std::string_view(signature.data(), signature.size()), "hibr");
}

}  // namespace

std::string volumeWriteRefusal(const fs::path& systemDrive, const std::optional<fs::path>& hibernationFile) {
  if (hibernationFile && holdsHibernatedSession(*hibernationFile))
    return "Windows on " + systemDrive.string() +
           " was hibernated or shut down with Fast Startup (hiberfil.sys holds its session): scanning only, no fixes. "
           "To fix, start that Windows and shut it down fully (hold Shift while choosing Shut down), or mount the "
           "volume read-write on purpose, which discards the hibernated session";
  struct statvfs sv {};
  // When statvfs itself fails, the volume is taken as writable; only a successful call that
  // reports ST_RDONLY refuses.
  if (::statvfs(systemDrive.c_str(), &sv) == 0 && (sv.f_flag & ST_RDONLY))
    return "the target " + systemDrive.string() +
           " is mounted read-only: scanning only, no fixes. To fix, mount it read-write on purpose";
  return {};
}

}  // namespace kv::platform
