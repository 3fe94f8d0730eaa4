/*
 * Maps Windows drive letters to host folders and resolves Windows paths onto the host, matching
 * each name without regard to case and refusing to pass through a symbolic link. resolve walks the
 * names one at a time: while each step exists it uses the stored spelling, and from the first
 * missing name on it appends the remaining names as given and reports Missing. hostToWindows goes
 * the other way by the longest matching root. driveMapText and parseDriveMapText save and load the
 * map as one "X:path" line per drive.
 */
#include "platform/drive_map.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "platform/file_streams.h"
#include "platform/text_codec.h"

namespace kv::platform {
namespace {

std::optional<std::size_t> driveIndex(char letter) {
  // Clearing bit 0x20 upper-cases an ASCII letter: 'c' becomes 'C', giving index 2.
  const char upper = static_cast<char>(letter & ~0x20);
  if (upper < 'A' || upper > 'Z')
    return std::nullopt;
  return static_cast<std::size_t>(upper - 'A');
}

std::filesystem::path normalise(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec).lexically_normal();
  // A trailing separator such as "/mnt/c/" leaves an empty file name, which is dropped; the root
  // "/" itself is kept.
  if (!full.has_filename() && full != full.root_path())
    full = full.parent_path();
  return full;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// An entry as stored: its name and its type, which is never that of what a
// link points to.
struct StoredEntry {
  std::string name;
  mode_t mode = 0;
};

// The stored entry of `name` in folder `dir`, nullopt when absent; `ec` set
// when the folder cannot be read. Among several names that differ only in
// case (possible on a case-sensitive host) the smallest wins, so the answer
// does not depend on the listing order.
std::optional<StoredEntry> findEntry(const std::filesystem::path& dir, const std::string& name,
                                     std::error_code& ec) {
  struct stat st {};
  // The exact spelling is tried first, so the folder is listed only when that fails. lstat does
  // not follow links.
  if (::lstat((dir / name).c_str(), &st) == 0)
    return StoredEntry{name, st.st_mode};
  // ENOENT and ENOTDIR mean the name is absent, not that the lookup failed.
  if (errno != ENOENT && errno != ENOTDIR) {
    ec = {errno, std::system_category()};
    return std::nullopt;
  }
  std::unique_ptr<DIR, DirCloser> listing(::opendir(dir.c_str()));
  if (!listing) {
    if (errno != ENOENT && errno != ENOTDIR)
      ec = {errno, std::system_category()};
    return std::nullopt;
  }
  const std::string folded = foldCase(name);
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == ".." || foldCase(candidate) != folded)
      continue;
    if (!best || candidate < *best)
      best = std::string(candidate);
  }
  if (!best)
    return std::nullopt;
  // The chosen spelling is looked up again to get its own type.
  if (::lstat((dir / *best).c_str(), &st) != 0) {
    ec = {errno, std::system_category()};
    return std::nullopt;
  }
  return StoredEntry{std::move(*best), st.st_mode};
}

// "C:\Users\Jane is a link": the first `count` names of `path`.
std::string linkRefusal(const WinPath& path, std::size_t count) {
  std::string text{path.drive(), ':'};
  for (std::size_t i = 0; i < count; ++i)
    text += "\\" + path.names()[i];
  return text + " is a link; paths through links are not followed";
}

bool isFolder(const std::filesystem::path& path) {
  struct stat st {};
  // stat follows links, so a root that is a link to a folder counts as a folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool DriveMap::map(char letter, const std::filesystem::path& hostRoot) {
  const auto index = driveIndex(letter);
  // Lower-case letters are accepted, and an empty host root is refused.
  if (!index || hostRoot.empty())
    return false;
  // Mapping a letter again replaces its earlier root.
  roots_[*index] = normalise(hostRoot);
  return true;
}

std::optional<std::filesystem::path> DriveMap::root(char letter) const {
  const auto index = driveIndex(letter);
  if (!index || roots_[*index].empty())
    return std::nullopt;
  return roots_[*index];
}

ResolvedPath DriveMap::resolve(const WinPath& path) const {
  std::optional<std::filesystem::path> hostRoot;
  if (!path.isUnc())
    hostRoot = root(path.drive());
  // UNC paths and unmapped drives give the empty result.
  if (!hostRoot)
    return {};
  ResolvedPath resolved{PathState::Exists, *hostRoot, path.stream()};
  // A drive root exists only when its host root is a folder.
  if (path.isRoot() && !isFolder(*hostRoot))
    resolved.state = PathState::Missing;
  const std::vector<std::string>& names = path.names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // After the first missing name, later names are no longer looked up.
    if (resolved.state == PathState::Exists) {
      std::error_code ec;
      const auto stored = findEntry(resolved.hostPath, names[i], ec);
      // An unreadable folder gives the empty result, not Missing.
      if (ec)
        return {};
      if (stored) {
        resolved.hostPath /= stored->name;
        // A link before the last name refuses the whole path. A link as the last name is resolved
        // but marked isLink.
        if (S_ISLNK(stored->mode)) {
          if (i + 1 < names.size())
            return {.refusal = linkRefusal(path, i + 1)};
          resolved.isLink = true;
        }
        continue;
      }
      resolved.state = PathState::Missing;
    }
    resolved.hostPath /= names[i];
  }
  // A stream is looked up only when its file exists.
  if (resolved.state == PathState::Exists && !path.stream().empty()) {
    std::error_code ec;
    const auto stored = host::findStream(resolved.hostPath, path.stream(), ec);
    if (ec)
      return {};
    if (stored)
      resolved.stream = *stored;
    else
      resolved.state = PathState::Missing;
  }
  return resolved;
}

std::optional<std::filesystem::path> DriveMap::existingHostPath(std::string_view winPath) const {
  const auto path = WinPath::parse(winPath);
  if (!path)
    return std::nullopt;
  ResolvedPath resolved = resolve(*path);
  // Links count as absent here.
  if (resolved.state != PathState::Exists || resolved.isLink)
    return std::nullopt;
  return std::move(resolved.hostPath);
}

std::optional<WinPath> DriveMap::hostToWindows(const std::filesystem::path& hostPath) const {
  const std::filesystem::path full = normalise(hostPath);
  std::optional<std::size_t> best;
  std::filesystem::path rest;
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (roots_[i].empty())
      continue;
    // The root matches only when all of its components are a prefix of the path.
    const auto [rootEnd, pathEnd] = std::mismatch(roots_[i].begin(), roots_[i].end(), full.begin(), full.end());
    if (rootEnd != roots_[i].end())
      continue;
    // The longest root wins: with C mapped to /mnt and D to /mnt/d, "/mnt/d/x" gives D:\x. On
    // equal lengths the lower letter stays.
    if (best && std::distance(roots_[*best].begin(), roots_[*best].end()) >=
                    std::distance(roots_[i].begin(), roots_[i].end()))
      continue;
    best = i;
    rest.clear();
    for (auto it = pathEnd; it != full.end(); ++it)
      rest /= *it;
  }
  if (!best)
    return std::nullopt;
  // The literal form keeps host names exactly, trailing dots included.
  std::string text = "\\\\?\\";
  text += static_cast<char>('A' + *best);
  text += ":";
  for (const auto& name : rest) {
    // A host name containing a backslash cannot be a single Windows name, so no Windows path is
    // returned.
    if (name.string().find('\\') != std::string::npos)
      return std::nullopt;
    text += "\\" + name.string();
  }
  return WinPath::parse(text);
}

std::optional<std::pair<char, std::filesystem::path>> parseDriveOption(std::string_view option) {
  // At least a letter, a colon and a one-character path are needed, for example "C:/".
  if (option.size() < 3 || option[1] != ':' || !driveIndex(option[0]))
    return std::nullopt;
  return std::pair<char, std::filesystem::path>(static_cast<char>(option[0] & ~0x20),
                                                std::filesystem::path(option.substr(2)));
}

std::string driveMapText(const DriveMap& drives) {
  std::string text;
  // One line per mapped drive in A to Z order, such as "C:/mnt/c".
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (const auto root = drives.root(letter))
      text += std::string{letter, ':'} + root->string() + "\n";
  return text;
}

DriveMap parseDriveMapText(std::string_view text) {
  DriveMap drives;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const auto option = parseDriveOption(text.substr(0, end));
    // A line that is not a valid option is skipped without notice.
    if (option)
      drives.map(option->first, option->second);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return drives;
}

}  // namespace kv::platform
