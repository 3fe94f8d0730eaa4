// The text stores of Netscape 4 and of Mozilla-family profiles before
// SQLite: the cookie file (cookies.txt, one cookie a line of seven
// TAB-separated fields) and bookmarks.html (links in nested folder lists).
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "browsers/browser_types.h"
#include "browsers/target_time_zone.h"

namespace kv::browsers {

inline constexpr std::size_t kMaxTextStore = 64u << 20;

// One item per cookie line, in sorted line order; Plaintext is the line.
std::vector<TCacheItem> parseCookiesTxt(std::string_view text, std::string_view file, const TargetTimeZone& zone);

// The file without the lines named (by their text), every other line and
// line break as it was.
std::string cookiesTxtWithout(std::string_view text, const std::set<std::string>& lines);

// One item per link: Path its folders ("Toolbar\News"), Name its text,
// Host its address, Content its ID attribute, Plaintext its line, Expires
// and LastAccess the added and last-visited times.
std::vector<TCacheItem> parseBookmarksHtml(std::string_view text, const TargetTimeZone& zone);

}  // namespace kv::browsers
