// The bookmarks of a Chromium-family profile: the JSON file "Bookmarks",
// whose roots (bookmark bar, other, synced) hold folders and links. It is
// parsed by SQLite's own JSON reader, which bounds the nesting depth.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "browsers/browser_types.h"
#include "browsers/target_time_zone.h"

namespace kv::browsers {

inline constexpr std::size_t kMaxBookmarksFile = 64u << 20;

// One item per link: Name its title, Host its address, Path its folders
// ("Bookmarks bar\News"), Content and DatabaseID its id, Expires when it
// was added. Throws StoreError when the text is no JSON.
std::vector<TCacheItem> parseChromiumBookmarks(std::string_view json, const TargetTimeZone& zone);

// The file without the links of those ids (and without its checksum, which
// would no longer fit), written compactly; folders and every other link
// stay. Throws StoreError when the text is no JSON.
std::string chromiumBookmarksWithout(std::string_view json, const std::set<std::string>& ids);

}  // namespace kv::browsers
