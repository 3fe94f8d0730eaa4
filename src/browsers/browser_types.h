// What discovery finds: a browser profile of one user, with its five stores
// (cache, cookies, history, pages, bookmarks), each a path and the items
// read from it, and the captions that name the profile and its items in
// results and fix keys.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::browsers {

// In this order; the ordinal is the bit in a browser set. Edge and Brave
// follow the older browsers: they share the Chromium layout of Chrome.
enum TBrowserType : std::uint8_t {
  bInternetExplorer,
  bMozilla,
  bFirebird,
  bFirefox,
  bBeonex,
  bNetscape6,
  bNetscape4,
  bOpera,
  bOpera7,
  bKMeleon,
  bThunderbird,
  bOperaApp,
  bLolifox,
  bWyzo,
  bFlock,
  bChrome,
  bEdge,
  bBrave,
};
inline constexpr std::size_t kBrowserTypeCount = bBrave + 1;

std::string_view browserName(TBrowserType type);

class BrowserSet {
 public:
  constexpr BrowserSet() = default;
  constexpr BrowserSet(std::initializer_list<TBrowserType> types) {
    for (const auto type : types) bits_ |= bit(type);
  }
  constexpr bool has(TBrowserType type) const { return (bits_ & bit(type)) != 0; }
  constexpr bool sharesWith(BrowserSet other) const { return (bits_ & other.bits_) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr BrowserSet without(TBrowserType type) const {
    BrowserSet out = *this;
    out.bits_ &= ~bit(type);
    return out;
  }
  static constexpr BrowserSet all() {
    BrowserSet out;
    out.bits_ = (std::uint32_t{1} << kBrowserTypeCount) - 1;
    return out;
  }

 private:
  static constexpr std::uint32_t bit(TBrowserType type) { return std::uint32_t{1} << type; }
  std::uint32_t bits_ = 0;
};

inline constexpr BrowserSet DefaultBrowserSet = BrowserSet::all().without(bThunderbird).without(bOperaApp);
inline constexpr BrowserSet MozillaFamilySet{bMozilla, bFirebird, bFirefox, bBeonex, bNetscape6,
                                             bNetscape4, bKMeleon, bLolifox, bWyzo,  bFlock};
inline constexpr BrowserSet ChromiumFamilySet{bChrome, bEdge, bBrave};

// Stores with more items are listed up to this many.
inline constexpr std::size_t kMaxStoreItems = 1000000;

enum TCacheType : std::uint8_t { ctCache, ctCookies, ctHistory, ctPages, ctBookmarks };
inline constexpr std::size_t kCacheTypeCount = ctBookmarks + 1;

std::string_view cacheTypeName(TCacheType type);

// Local time in days since 1899-12-30, the fraction being the time of day.
using LocalDateTime = double;

// One cookie, cache entry, history entry, page setting or bookmark.
struct TCacheItem {
  std::string Content;
  std::string CacheFile;
  LocalDateTime Expires = 0;
  std::string Host;
  LocalDateTime LastAccess = 0;
  std::string Name;
  std::string Path;
  std::string Plaintext;
  bool ServerSecure = false;
  std::uint32_t Tag = 0;
  bool ToBeDeleted = false;
  std::uint8_t AccessBits = 0;
  std::int64_t DatabaseID = 0;
  // Firefox keeps cookies of private windows and containers apart by these
  // (originAttributes); two cookies alike but for them are two cookies.
  std::string OriginAttributes;
};

class TCacheList {
 public:
  std::vector<TCacheItem>& items() { return items_; }
  const std::vector<TCacheItem>& items() const { return items_; }
  void clear() { items_.clear(); }
  // The first item with both, compared with case.
  const TCacheItem* findByNameAndHost(std::string_view name, std::string_view host) const;
  const TCacheItem* findByPath(std::string_view path) const;

 private:
  std::vector<TCacheItem> items_;
};

enum class ProfileVersionTag : std::uint8_t {
  unknown = 0,
  textStores = 2,    // cookies.txt, bookmarks.html
  sqliteStores = 3,  // cookies.sqlite, places.sqlite
};

struct TBrowserProfile {
  TBrowserType BrowserType = bInternetExplorer;
  // "bob (default)", the Windows user name, or the browser's own profile
  // name; with ProfileLocation it tells two users' profiles apart.
  std::string ProfileName;
  // The profile folder with a trailing "\", or for Internet Explorer the
  // user's registry root ("HKU\<SID>\").
  std::string ProfileLocation;
  std::string Version;
  ProfileVersionTag VersionTag = ProfileVersionTag::unknown;
  std::array<std::string, kCacheTypeCount> StorePath;
  std::array<TCacheList, kCacheTypeCount> StoreItems;
  // Internet Explorer 10 and later: the cache database, listed in the
  // detection log and never cleaned; empty when the user has none.
  std::string WebCachePath;

  std::string_view BrowserName() const { return browserName(BrowserType); }
  // "Firefox" or, with the version known, "Firefox (3.6)".
  std::string BrowserCaption(bool withVersion) const;
  // "Firefox (3.6): bob (default)" or "Firefox: bob (default)". Results and
  // fix keys are built from it, so its text must not change.
  std::string ProfileCaption(bool withVersion) const;
  std::string ItemCaption(const TCacheItem& item, TCacheType store) const;
  // ProfileName + "=" + ProfileLocation: unique among the profiles found.
  std::string DisplayName() const { return ProfileName + "=" + ProfileLocation; }
};

}  // namespace kv::browsers
