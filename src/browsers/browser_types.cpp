/*
 * Display names for browser and cache types, lookups in a profile's item list, and the captions
 * built from them. Name tables are indexed by the enum value, and an out-of-range value gives an
 * empty name.
 */
#include "browsers/browser_types.h"

namespace kv::browsers {
namespace {

// Entries follow TBrowserType order; the size is fixed by kBrowserTypeCount, so any unlisted
// trailing entry would be an empty name.
constexpr std::array<std::string_view, kBrowserTypeCount> kBrowserNames{
    "Internet Explorer", "Mozilla",   "Firebird", "Firefox", "Beonex",  "Netscape (6 or later)",
    "Netscape (4.x)",    "Opera 4+",  "Opera 7+", "K-Meleon", "Thunderbird", "Opera Application",
    "Lolifox",           "Wyzo",      "Flock",    "Chrome",  "Edge",    "Brave",
};

constexpr std::array<std::string_view, kCacheTypeCount> kCacheTypeNames{
    "Cache", "Cookies", "History", "Pages", "Bookmarks"};

}  // namespace

std::string_view browserName(TBrowserType type) {
  return type < kBrowserNames.size() ? kBrowserNames[type] : std::string_view();
}

std::string_view cacheTypeName(TCacheType type) {
  return type < kCacheTypeNames.size() ? kCacheTypeNames[type] : std::string_view();
}

// Linear scan returning the first exact, case-sensitive match, or nullptr.
const TCacheItem* TCacheList::findByNameAndHost(std::string_view name, std::string_view host) const {
  for (const auto& item : items_) {
    if (item.Name == name && item.Host == host) return &item;
  }
  return nullptr;
}

const TCacheItem* TCacheList::findByPath(std::string_view path) const {
  for (const auto& item : items_) {
    if (item.Path == path) return &item;
  }
  return nullptr;
}

// E.g. name Firefox and version "2.0" give "Firefox (2.0)"; an empty version adds nothing.
std::string TBrowserProfile::BrowserCaption(bool withVersion) const {
  std::string caption(BrowserName());
  if (withVersion && !Version.empty()) caption += " (" + Version + ")";
  return caption;
}

std::string TBrowserProfile::ProfileCaption(bool withVersion) const {
  return BrowserCaption(withVersion) + ": " + ProfileName;
}

// Cookies show host, path and cookie name; bookmarks show name then host; other stores show host
// and path, e.g. host example.org with path /a gives example.org/a.
std::string TBrowserProfile::ItemCaption(const TCacheItem& item, TCacheType store) const {
  switch (store) {
    case ctCookies:
      return item.Host + item.Path + " (" + item.Name + ")";
    case ctBookmarks:
      return item.Name + " (" + item.Host + ")";
    default:
      return item.Host + item.Path;
  }
}

}  // namespace kv::browsers
