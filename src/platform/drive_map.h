// Which host folder serves each drive letter of the target, and the mapping
// of Windows paths onto host paths: each name is looked up without regard to
// case, as Windows does, whatever the host file system does.
//
// A path never runs through a link (a symbolic link, or a junction as
// ntfs-3g shows it), wherever it points: a link inside the target can lead
// out of it, so every name on the way is looked at without following it.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win_path.h"

namespace kv::platform {

// Unknown: nothing can be said (drive not mapped, UNC path, malformed path,
// folder that cannot be read, a link on the way). Never reported as Missing.
enum class PathState { Unknown, Missing, Exists };

struct ResolvedPath {
  PathState state = PathState::Unknown;
  // The existing part in its stored case, the rest as written; empty when
  // Unknown.
  std::filesystem::path hostPath;
  // The path's stream: its stored name when found, else as written.
  std::string stream;
  // Exists: the last name is a link. The path names the link itself, which
  // may be looked at, moved or deleted, never opened or entered.
  bool isLink = false;
  // Unknown because a folder on the way is a link: says which, by its
  // Windows path.
  std::string refusal;
};

class DriveMap {
 public:
  // False when `letter` is no drive letter. A later call replaces the root.
  bool map(char letter, const std::filesystem::path& hostRoot);
  // nullopt when the letter is not mapped.
  std::optional<std::filesystem::path> root(char letter) const;

  // Looks each name up (the exact name first, else the first match without
  // regard to case in name order), and the stream when the path has one.
  ResolvedPath resolve(const WinPath& path) const;
  // The host path of an existing file or folder named by Windows path text;
  // nullopt when it is missing, unknown, malformed or a link.
  std::optional<std::filesystem::path> existingHostPath(std::string_view winPath) const;
  // The Windows path of a host path below a mapped root (the deepest root
  // wins when roots nest); nullopt when none holds it or a name cannot be
  // a Windows name.
  std::optional<WinPath> hostToWindows(const std::filesystem::path& hostPath) const;

 private:
  std::array<std::filesystem::path, 26> roots_;
};

// "D:/mnt/data" (the value of --drive) as letter and folder; nullopt when
// malformed.
std::optional<std::pair<char, std::filesystem::path>> parseDriveOption(std::string_view option);

// The whole map as text, one "D:/mnt/data" line per mapped drive, the way
// the program hands it to its components; parsing skips malformed lines.
std::string driveMapText(const DriveMap& drives);
DriveMap parseDriveMapText(std::string_view text);

}  // namespace kv::platform
