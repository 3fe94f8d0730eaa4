// What the inspection lists ask of the files their entries name: whether a
// file is there, its size and its MD5. Digests are kept for the whole run,
// so a file is read once however many lists name it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/file_ops.h"
#include "platform/windows_target.h"

namespace kv::tools {

// The digest of empty input: what a file that cannot be read is given.
inline constexpr std::string_view kEmptyMd5 = "D41D8CD98F00B204E9800998ECF8427E";

class TargetFiles {
 public:
  explicit TargetFiles(const platform::WindowsTarget& target) : target_(target), ops_(target.drives()) {}

  const platform::WindowsTarget& target() const { return target_; }
  const platform::FileOps& ops() const { return ops_; }

  // Exists only for a file (a folder counts as missing); Unknown for a path
  // on a drive this run does not see, a UNC path or a malformed one.
  platform::PathState fileState(std::string_view winPath) const;
  bool fileExists(std::string_view winPath) const { return fileState(winPath) == platform::PathState::Exists; }
  // 0 for a file that is not there or cannot be seen.
  std::uint64_t size(std::string_view winPath) const;
  // Upper-case hex; the empty-input digest for a file that is not there or
  // cannot be seen, "N/A" when reading it failed half-way.
  std::string md5(std::string_view winPath);
  // CRC-32 (ISO 3309) as eight upper-case hex digits; empty for a file that
  // is not there, "N/A" when reading it failed.
  std::string crc32(std::string_view winPath) const;

 private:
  const platform::WindowsTarget& target_;
  platform::FileOps ops_;
  std::map<std::string, std::string> digests_;  // by folded path
};

}  // namespace kv::tools
