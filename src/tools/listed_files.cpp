#include "tools/listed_files.h"

#include <cctype>

#include "platform/text_codec.h"

namespace kv::tools {
namespace {

using platform::PathState;

// A plain "X:\name\...\name" path: what the listing can answer as the path
// mapper would.
bool isPlain(std::string_view path) {
  if (path.size() < 4 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' || path[2] != '\\')
    return false;
  std::string_view rest = path.substr(3);
  while (true) {
    const auto slash = rest.find('\\');
    const std::string_view name = rest.substr(0, slash);
    if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ' ||
        name.find_first_of(":/*?\"<>|") != std::string_view::npos)
      return false;
    if (slash == std::string_view::npos) return true;
    rest = rest.substr(slash + 1);
  }
}

}  // namespace

const ListedFiles::Folder& ListedFiles::folder(const std::string& path) {
  const std::string key = platform::foldCase(path);
  if (const auto known = folders_.find(key); known != folders_.end()) return known->second;
  Folder listed;
  const auto listing = files_.ops().listKinds(path + "\\");
  if (listing) {
    listed.state = PathState::Exists;
    for (const platform::ListedEntry& entry : listing.value().entries) {
      // A link is the link itself, as the path mapper gives it: a file.
      const Kind kind = entry.folder && !entry.link ? Kind::Folder : Kind::File;
      const auto [at, added] = listed.names.emplace(platform::foldCase(entry.name), kind);
      if (!added) at->second = Kind::Ambiguous;
    }
  } else {
    // A folder that is there but cannot be listed (a link, no access) is
    // one this run cannot look into.
    // A file on the way makes the path one that is not there.
    const PathState state = files_.ops().state(path);
    bool fileOnTheWay = false;
    if (state == PathState::Exists) {
      const auto info = files_.ops().info(path);
      fileOnTheWay = info && !info.value().isDirectory();
    }
    listed.state = state == PathState::Missing || fileOnTheWay ? PathState::Missing : PathState::Unknown;
  }
  return folders_.emplace(key, std::move(listed)).first->second;
}

PathState ListedFiles::fileState(std::string_view winPath) {
  if (!isPlain(winPath)) return files_.fileState(winPath);
  const auto slash = winPath.rfind('\\');
  const std::string parent(winPath.substr(0, slash == 2 ? 2 : slash));
  const Folder& listed = folder(parent);
  if (listed.state != PathState::Exists) return listed.state;
  const auto found = listed.names.find(platform::foldCase(winPath.substr(slash + 1)));
  if (found == listed.names.end()) return PathState::Missing;
  if (found->second == Kind::Ambiguous) return files_.fileState(winPath);
  return found->second == Kind::File ? PathState::Exists : PathState::Missing;
}

}  // namespace kv::tools
