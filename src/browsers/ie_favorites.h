// Internet Explorer's favorites: the Favorites folder and its subfolders,
// one internet shortcut (.url) per bookmark.
#pragma once

#include <string_view>
#include <vector>

#include "browsers/browser_types.h"
#include "browsers/target_time_zone.h"
#include "platform/file_ops.h"

namespace kv::browsers {

// Subfolders deeper than this are not entered.
inline constexpr int kMaxFavoritesDepth = 32;

// Depth first, files and subfolders each in sorted order: Name the file
// name without ".url", Host the shortcut's URL, Path the subfolder below
// Favorites ("" at the top, "\Links" one down), Expires the file's last
// access and LastAccess its last write.
std::vector<TCacheItem> readIeFavorites(const platform::FileOps& files, std::string_view favorites,
                                        const TargetTimeZone& zone);

}  // namespace kv::browsers
