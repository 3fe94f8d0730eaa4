/*
 * Fills a profile's stores, one Loader method per kind of store file, each writing into
 * profile.StoreItems. Loader holds the file access, time zone, profile and fault list shared by
 * those methods. loadStores clears every store, then picks methods by browser type: SQLite and
 * JSON bookmarks for the Chromium family; Opera's cookie file, cache index and text stores;
 * Internet Explorer's index.dat files and favorites. For the Mozilla family it reads SQLite or
 * text stores by version tag, then prefs pages. A store with an empty path or a missing file is
 * skipped silently; a read or parse failure adds one fault, and the other stores still load.
 */
#include "browsers/store_loading.h"

#include <optional>
#include <string>

#include "browsers/chromium_bookmarks.h"
#include "browsers/discovery_context.h"
#include "browsers/ie_cache_index.h"
#include "browsers/ie_favorites.h"
#include "browsers/mozilla_prefs.h"
#include "browsers/netscape_text_stores.h"
#include "browsers/opera_files.h"
#include "browsers/opera_text_stores.h"
#include "browsers/sqlite_store.h"
#include "browsers/sqlite_store_readers.h"
#include "config/ini_file.h"

namespace kv::browsers {
namespace {

// A domain whose cookie setting refuses its cookies (2 or 4) lists none:
// what it holds is what the browser keeps from being used.
bool blocks(std::uint64_t setting) {
  return setting == 2 || setting == 4;
}

struct Loader {
  const platform::FileOps& files;
  const TargetTimeZone& zone;
  TBrowserProfile& profile;
  std::vector<std::string>& faults;

  // An empty path or a file that info cannot find means the store is absent, which is not a fault.
  bool present(TCacheType store) const {
    const auto& path = profile.StorePath[store];
    return !path.empty() && files.info(path).ok();
  }

  void sqlite(TCacheType store, SqliteStoreKind kind) {
    if (!present(store)) return;
    try {
      // The working copy lives only in this scope, so its folder is removed even when reading
      // throws.
      const SqliteStore database(files, profile.StorePath[store]);
      // Rows go straight into the store's list, so those read before a failure stay listed.
      readSqliteStore(database, kind, zone, profile.StoreItems[store].items());
    } catch (const StoreError& error) {
      faults.emplace_back(error.what());
    }
  }

  void chromiumBookmarks() {
    if (!present(ctBookmarks)) return;
    // The read is capped at kMaxBookmarksFile bytes.
    const auto bytes = files.readFile(profile.StorePath[ctBookmarks], kMaxBookmarksFile);
    if (!bytes) {
      faults.push_back(bytes.error().message());
      return;
    }
    try {
      // The list is assigned only when parsing returns; a parse failure leaves it empty, as
      // loadStores cleared it.
      profile.StoreItems[ctBookmarks].items() = parseChromiumBookmarks(
          std::string_view(reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size()), zone);
    } catch (const StoreError& error) {
      // The path is put in front of the parser's message so the fault names the file.
      faults.push_back(profile.StorePath[ctBookmarks] + ": " + error.what());
    }
  }

  std::optional<std::string> text(TCacheType store) {
    if (!present(store)) return std::nullopt;
    // Text stores are capped at kMaxTextStore bytes and kept byte for byte, with no decoding.
    const auto bytes = files.readFile(profile.StorePath[store], kMaxTextStore);
    if (!bytes) {
      faults.push_back(bytes.error().message());
      return std::nullopt;
    }
    return std::string(bytes.value().begin(), bytes.value().end());
  }

  void textStores() {
    if (const auto cookies = text(ctCookies)) {
      profile.StoreItems[ctCookies].items() = parseCookiesTxt(*cookies, profile.StorePath[ctCookies], zone);
    }
    if (const auto bookmarks = text(ctBookmarks)) {
      profile.StoreItems[ctBookmarks].items() = parseBookmarksHtml(*bookmarks, zone);
    }
  }

  void operaTextStores() {
    if (const auto history = text(ctHistory)) {
      profile.StoreItems[ctHistory].items() = parseOperaHistory(*history, zone);
    }
    if (const auto hotlist = text(ctBookmarks)) {
      profile.StoreItems[ctBookmarks].items() = parseOperaHotlist(*hotlist, zone);
    }
    // For Opera the pages store is an ini file; one item is always added once it is read, with
    // empty Content when the key is absent.
    if (const auto settings = text(ctPages)) {
      TCacheItem item;
      item.Name = "[User Prefs]Home URL";
      item.Content = config::IniFile::parse(*settings).read("User Prefs", "Home URL").value_or("");
      profile.StoreItems[ctPages].items().push_back(std::move(item));
    }
  }

  // An index of Internet Explorer's URL cache below the store's folder;
  // the cache files named in it only when they stay in their folder.
  void ieIndex(TCacheType store, std::string_view below) {
    const auto& folder = profile.StorePath[store];
    if (folder.empty()) return;
    // Folder "C:\P\" with below "Content.IE5\" gives "C:\P\Content.IE5\index.dat".
    const auto path = folder + std::string(below) + "index.dat";
    const auto bytes = files.readFile(path);
    if (!bytes) {
      // A missing index is not a fault; only a file that exists but cannot be read is.
      if (files.info(path).ok()) faults.push_back(bytes.error().message());
      return;
    }
    const auto index = parseIeCacheIndex(bytes.value());
    if (!index) {
      faults.push_back("Cannot read " + path + ": no URL cache index of a known version");
      return;
    }
    for (const auto& entry : index->entries) {
      // REDR entries are skipped here and in validation, so both passes see the same entries.
      if (entry.type == "REDR") continue;
      TCacheItem item;
      item.Path = entry.location;
      // The primary time goes through the target's zone; the expiration is a FAT time converted
      // without it.
      item.LastAccess = zone.localFromFileTime(entry.primaryTime);
      item.Expires = localFromFatTime(entry.expiration);
      if (!entry.fileName.empty()) {
        // A directory number within range picks a subfolder confined to folder+below; one outside
        // the range, such as -1, means the file lies directly in folder+below. A subfolder that
        // confinement rejects leaves CacheFile empty.
        const auto inFolder = entry.directory >= 0 && static_cast<std::size_t>(entry.directory) < index->directories.size()
                                  ? confinedCacheFile(folder + std::string(below), index->directories[entry.directory])
                                  : std::optional<std::string>(folder + std::string(below));
        // The file name is confined as well; a rejected name leaves CacheFile empty, so validation
        // deletes no file for that entry.
        if (inFolder) item.CacheFile = confinedCacheFile(withSlash(*inFolder), entry.fileName).value_or("");
      }
      profile.StoreItems[store].items().push_back(std::move(item));
    }
  }

  // The four start and search pages, each listed even when not set.
  void mozillaPages() {
    if (!present(ctPages)) return;
    const auto& path = profile.StorePath[ctPages];
    // Prefs are read up to kMaxPrefsFile bytes.
    const auto bytes = files.readFile(path, kMaxPrefsFile);
    if (!bytes) {
      faults.push_back(bytes.error().message());
      return;
    }
    const auto prefs = TMozillaPrefsList::parse(
        std::string_view(reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size()));
    // All four names are listed, with empty Content for a pref that is not set.
    for (const char* name : {"browser.search.defaultengine", "browser.startup.homepage", "mailnews.start_page.url",
                             "kmeleon.general.homePage"}) {
      TCacheItem item;
      item.Name = name;
      if (const auto* pref = prefs.find(name)) item.Content = pref->value;
      profile.StoreItems[ctPages].items().push_back(std::move(item));
    }
  }

  void operaDomain(TO4Domain& domain, const std::string& file) {
    const auto& settings = domain.fields();
    // The cookies of a blocked domain are left out, but its subdomains are still visited below.
    if (!blocks(settings.number(o4cookie::kFirstSetting)) && !blocks(settings.number(o4cookie::kSecondSetting))) {
      for (const auto& ref : domain.cookies()) {
        TCacheItem item;
        item.CacheFile = file;
        item.Host = domain.fullName();
        // The file's path has no leading slash; one is added, so "docs" becomes "/docs" and an
        // empty path stays empty. Validation rebuilds the same form to match items.
        item.Path = ref.path.empty() ? std::string() : "/" + ref.path;
        item.Name = ref.cookie->name();
        item.Content = ref.cookie->value();
        item.Expires = zone.localFromUnix(ref.cookie->expires());
        item.LastAccess = zone.localFromUnix(ref.cookie->lastUsed());
        profile.StoreItems[ctCookies].items().push_back(std::move(item));
      }
    }
    // Subdomains are walked recursively, each item naming the same cookie file.
    for (std::size_t i = 0; i < domain.domainCount(); ++i) operaDomain(domain.domain(i), file);
  }

  void operaCookies() {
    if (!present(ctCookies)) return;
    const auto& path = profile.StorePath[ctCookies];
    auto root = loadO4Cookies(files, path);
    if (!root) {
      faults.push_back(root.error().message());
      return;
    }
    auto tree = std::move(root).value();
    // Whatever was parsed is listed first; a tree that was not recognised or not complete adds its
    // fault afterwards.
    for (std::size_t i = 0; i < tree.domainCount(); ++i) operaDomain(tree.domain(i), path);
    // Only one of the two faults is noted, recognition being checked first.
    if (!tree.recognised()) {
      faults.push_back("Cannot read " + path + ": no Opera cookie file of a known version");
    } else if (!tree.complete()) {
      faults.push_back("Cannot read all of " + path + ": it holds records not understood");
    }
  }

  void operaCache() {
    const auto& folder = profile.StorePath[ctCache];
    const auto path = folder + "dcache4.url";
    // An empty folder or a missing dcache4.url is not a fault.
    if (folder.empty() || !files.info(path).ok()) return;
    const auto index = loadO4CacheIndex(files, path);
    if (!index) {
      faults.push_back(index.error().message());
      return;
    }
    for (const auto& entry : index.value().entries()) {
      TCacheItem item;
      // A file name that would leave the cache folder gives an empty CacheFile.
      item.CacheFile = confinedCacheFile(folder, entry.fileName()).value_or("");
      item.Name = entry.fileName();
      item.Host = entry.url();
      item.LastAccess = zone.localFromUnix(entry.lastVisited());
      item.Expires = zone.localFromUnix(entry.expires());
      profile.StoreItems[ctCache].items().push_back(std::move(item));
    }
    if (!index.value().recognised()) {
      faults.push_back("Cannot read " + path + ": no Opera cache index of a known version");
    } else if (!index.value().complete()) {
      faults.push_back("Cannot read all of " + path + ": it holds records not understood");
    }
  }
};

}  // namespace

void loadStores(const platform::FileOps& files, const TargetTimeZone& zone, TBrowserProfile& profile,
                std::vector<std::string>& faults) {
  // Clearing first means a store whose file has gone shows nothing from a previous load.
  for (auto& store : profile.StoreItems) store.clear();
  Loader loader{files, zone, profile, faults};
  switch (profile.BrowserType) {
    case bChrome:
    case bEdge:
    case bBrave:
      loader.sqlite(ctCookies, SqliteStoreKind::chromiumCookies);
      loader.sqlite(ctHistory, SqliteStoreKind::chromiumHistory);
      loader.chromiumBookmarks();
      break;
    case bOpera:
    case bOpera7:
      loader.operaCookies();
      loader.operaCache();
      loader.operaTextStores();
      break;
    case bInternetExplorer:
      loader.ieIndex(ctCache, "Content.IE5\\");
      loader.ieIndex(ctCookies, "");
      loader.ieIndex(ctHistory, "History.IE5\\");
      // Favorites are assigned directly; readIeFavorites adds nothing to faults.
      profile.StoreItems[ctBookmarks].items() = readIeFavorites(files, profile.StorePath[ctBookmarks], zone);
      break;
    default:
      // Browsers neither listed above nor in the Mozilla family load no stores.
      if (!MozillaFamilySet.has(profile.BrowserType)) break;
      // The version tag picks SQLite or text stores; the prefs pages below are read in both cases.
      if (profile.VersionTag == ProfileVersionTag::sqliteStores) {
        loader.sqlite(ctCookies, SqliteStoreKind::firefoxCookies);
        loader.sqlite(ctBookmarks, SqliteStoreKind::firefoxBookmarks);
      } else {
        loader.textStores();
      }
      loader.mozillaPages();
      break;
  }
}

}  // namespace kv::browsers
