// Opera's text stores: the global history (an entry every three lines, or
// every four in later versions: title, address, time of the visit, and a
// further number kept as it is) and the hotlist of bookmarks (Opera5.adr,
// Opera6.adr: blocks of "#FOLDER" and "#URL" with NAME=value lines).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "browsers/browser_types.h"
#include "browsers/target_time_zone.h"

namespace kv::browsers {

// One item per whole entry: Name the title, Path the address, LastAccess
// the visit, DatabaseID the entry's number in the file (from 0), Plaintext
// its lines, each followed by a line feed.
std::vector<TCacheItem> parseOperaHistory(std::string_view text, const TargetTimeZone& zone);

// The file without the entries numbered in `entries`; every other line,
// the fourth of each entry included, stays as it was.
std::string operaHistoryWithout(std::string_view text, const std::set<std::int64_t>& entries);

// One item per link: Name and Path (its folders, "Work\Tools"), Host the
// address, Content the short name, Plaintext the description, Expires and
// LastAccess the times it was made and last visited.
// DatabaseID is the link's number in the file (from 0).
std::vector<TCacheItem> parseOperaHotlist(std::string_view text, const TargetTimeZone& zone);
// The hotlist without the links numbered in `links`, each with the empty
// line that ends it; every other line stays as it was.
std::string operaHotlistWithout(std::string_view text, const std::set<std::int64_t>& links);

}  // namespace kv::browsers
