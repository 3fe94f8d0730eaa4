/*
 * Walks the Favorites folder and its subfolders through the FileOps interface, turning each .url
 * shortcut into a cache item by parsing it as an INI file. readIeFavorites trims trailing
 * backslashes from the root and starts the walk. readFolder lists one folder, emits its shortcuts,
 * then recurses into its subfolders, all appending to one shared vector.
 */
#include "browsers/ie_favorites.h"

#include <algorithm>
#include <string>

#include "config/ini_file.h"
#include "platform/text_codec.h"

namespace kv::browsers {
namespace {

// Shortcut files are a few hundred bytes.
constexpr std::uint64_t kMaxShortcutFile = 1u << 20;

void readFolder(const platform::FileOps& files, const std::string& root, const std::string& below, int depth,
                const TargetTimeZone& zone, std::vector<TCacheItem>& items) {
  auto entries = files.list(root + below);
  // The depth is checked after listing, so a folder one level beyond kMaxFavoritesDepth is listed
  // but nothing in it is read; an unreadable folder is skipped silently.
  if (!entries || depth > kMaxFavoritesDepth) return;
  auto list = std::move(entries).value();
  // Sorting on folded names gives a case-insensitive order, so the output does not depend on the
  // order in which the file system lists entries.
  std::sort(list.begin(), list.end(), [](const platform::FolderEntry& a, const platform::FolderEntry& b) {
    return platform::foldCase(a.name) < platform::foldCase(b.name);
  });
  for (const auto& entry : list) {
    if (entry.info.isDirectory() || !platform::endsWithNoCase(entry.name, ".url")) continue;
    // At kMaxStoreItems this folder stops before its subfolders. Any folder walked afterwards also
    // returns at its first shortcut, so the vector never grows past the limit.
    if (items.size() >= kMaxStoreItems) return;
    const auto path = root + below + "\\" + entry.name;
    const auto bytes = files.readFile(path, kMaxShortcutFile);
    if (!bytes) continue;
    const auto shortcut = config::IniFile::parse(std::string(bytes.value().begin(), bytes.value().end()));
    TCacheItem item;
    // Drops the four characters of ".url", whose presence endsWithNoCase has already guaranteed in
    // any case.
    item.Name = entry.name.substr(0, entry.name.size() - 4);
    item.Host = shortcut.read("InternetShortcut", "URL").value_or("");
    item.Path = below;
    item.Expires = zone.localFromFileTime(entry.info.lastAccessTime);
    item.LastAccess = zone.localFromFileTime(entry.info.lastWriteTime);
    items.push_back(std::move(item));
  }
  for (const auto& entry : list) {
    // A link is listed as a reparse point and never entered.
    if (!entry.info.isDirectory() || (entry.info.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
    readFolder(files, root, below + "\\" + entry.name, depth + 1, zone, items);
  }
}

}  // namespace

std::vector<TCacheItem> readIeFavorites(const platform::FileOps& files, std::string_view favorites,
                                        const TargetTimeZone& zone) {
  std::vector<TCacheItem> items;
  auto root = std::string(favorites);
  while (!root.empty() && root.back() == '\\') root.pop_back();
  // A path made only of backslashes ends up empty and yields no items.
  if (!root.empty()) readFolder(files, root, "", 0, zone, items);
  return items;
}

}  // namespace kv::browsers
