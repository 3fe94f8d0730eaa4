/*
 * Removes the items that validation.decide marks, both from the profile's lists and from the
 * browser's files. validateStores runs one pass per store selected in `stores`, chosen by browser
 * type as in loading; a pass that throws adds one fault line naming profile and store, and the
 * other passes still run. Each Validator method reads the store again from disk, matches its
 * entries to the listed items and asks decide about each. It writes the file back only when
 * something was marked, calling guard first so that beforeChange can back the file up or stop the
 * change. Cache files of removed entries are deleted last, their failures noted without ending the
 * pass.
 */
#include "browsers/store_validation.h"

#include <set>

#include "browsers/chromium_bookmarks.h"
#include "browsers/ie_cache_index.h"
#include "browsers/netscape_text_stores.h"
#include "browsers/opera_files.h"
#include "browsers/opera_text_stores.h"
#include "browsers/sqlite_store.h"
#include "browsers/sqlite_store_readers.h"

namespace kv::browsers {
namespace {

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Validator {
  const platform::FileOps& files;
  TBrowserProfile& profile;
  const StoreValidation& validation;

  std::vector<TCacheItem>& items(TCacheType store) { return profile.StoreItems[store].items(); }
  bool decide(TCacheType store, const TCacheItem* item) const { return validation.decide(profile, store, item); }

  // Backs the file up before it changes; a file that is not there needs
  // no backup. Throws when the backup failed, so the store stays.
  void guard(const std::string& path) const {
    // With no beforeChange callback, or no file to back up, nothing is asked.
    if (!validation.beforeChange || !files.info(path).ok()) return;
    // A non-empty answer is the reason the backup failed; throwing here stops the pass before the
    // file is written.
    if (const auto why = validation.beforeChange(profile, path); !why.empty()) {
      throw StoreError("Not changed " + path + ", as its backup failed: " + why);
    }
  }

  void replace(const std::string& path, std::string_view content) const {
    guard(path);
    if (const auto written = files.replaceFile(path, content); !written) throw StoreError(written.error().message());
  }

  std::string read(const std::string& path) const {
    const auto bytes = files.readFile(path, kMaxTextStore);
    if (!bytes) throw StoreError(bytes.error().message());
    return text(bytes.value());
  }

  // Asks about every item, last to first, and removes the marked ones from
  // the list; returns them.
  std::vector<TCacheItem> takeMarked(TCacheType store) {
    auto& list = items(store);
    std::vector<TCacheItem> marked;
    // Walking from the end keeps the indexes of unvisited items valid while erasing; marked
    // therefore holds items in reverse list order.
    for (auto i = list.size(); i-- > 0;) {
      if (!decide(store, &list[i])) continue;
      marked.push_back(std::move(list[i]));
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return marked;
  }

  void sqlite(TCacheType store, SqliteStoreKind kind) {
    auto& list = items(store);
    std::vector<std::int64_t> ids;
    for (auto i = list.size(); i-- > 0;) {
      // ToBeDeleted is set on every item, true or false; the list itself is not shortened here.
      list[i].ToBeDeleted = decide(store, &list[i]);
      if (list[i].ToBeDeleted) ids.push_back(list[i].DatabaseID);
    }
    // With nothing marked, the store is neither backed up nor opened.
    if (ids.empty()) return;
    const auto& path = profile.StorePath[store];
    // The store and both logs are backed up, as save replaces the store and sets its logs aside;
    // guard skips those not present.
    for (const char* suffix : {"", "-wal", "-journal"}) guard(path + suffix);
    // The store is reopened from disk, and the marked DatabaseIDs are matched against the shape's
    // idColumn.
    SqliteStore database(files, path);
    const auto& shape = sqliteStoreShape(kind);
    database.deleteRows(shape.rowTable, shape.idColumn, ids);
    // deleteRows changes only the working copy, so a failure there leaves the target untouched;
    // only save writes to it.
    database.save();
  }

  // Rewrites a text store without the marked items; `without` gives the
  // file's new text from its old one and the marked items.
  template <typename Without>
  void rewrite(TCacheType store, Without&& without) {
    const auto marked = takeMarked(store);
    if (marked.empty()) return;
    const auto& path = profile.StorePath[store];
    // The file is read again at write time rather than reusing the text from loading.
    replace(path, without(read(path), marked));
  }

  // A line-based text store: the lines of the marked items leave the file,
  // every other line stays as it was.
  void textLines(TCacheType store) {
    rewrite(store, [](const std::string& text, const std::vector<TCacheItem>& marked) {
      std::set<std::string> lines;
      // Plaintext holds each item's exact lines, which cookiesTxtWithout removes from the file.
      for (const auto& item : marked) lines.insert(item.Plaintext);
      return cookiesTxtWithout(text, lines);
    });
  }

  // Opera's history and hotlist: entries named by their number in the file.
  template <typename Without>
  void numbered(TCacheType store, Without&& without) {
    rewrite(store, [&](const std::string& text, const std::vector<TCacheItem>& marked) {
      std::set<std::int64_t> entries;
      // DatabaseID is the entry's number from parsing, e.g. marked entries 0 and 3 give {0, 3}.
      for (const auto& item : marked) entries.insert(item.DatabaseID);
      return without(text, entries);
    });
  }

  const TCacheItem* operaCookieItem(const std::string& host, const TO4CookieRef& ref) {
    // The path is rebuilt in the form loading gave it, so "docs" matches an item Path of "/docs".
    const auto path = ref.path.empty() ? std::string() : "/" + ref.path;
    for (const auto& item : items(ctCookies)) {
      // The first item with the same host, name and path is taken; a duplicate resolves to that
      // first one.
      if (item.Host == host && item.Name == ref.cookie->name() && item.Path == path) return &item;
    }
    return nullptr;
  }

  bool operaDomain(TO4Domain& domain) {
    bool changed = false;
    const auto host = domain.fullName();
    auto cookies = domain.cookies();
    // The refs are taken once, before any removal, and walked from the end.
    for (auto i = cookies.size(); i-- > 0;) {
      const auto* item = operaCookieItem(host, cookies[i]);
      if (!item || !decide(ctCookies, item)) continue;
      domain.removeCookie(cookies[i].cookie);
      auto& list = items(ctCookies);
      // The pointer is turned into an index for the erase and is not used after it.
      list.erase(list.begin() + (item - list.data()));
      changed = true;
    }
    // The call comes before ||, so subdomains are always visited; with changed first they would be
    // skipped once a change had been made.
    for (std::size_t i = 0; i < domain.domainCount(); ++i) changed = operaDomain(domain.domain(i)) || changed;
    return changed;
  }

  void operaCookies() {
    const auto& path = profile.StorePath[ctCookies];
    if (path.empty() || !files.info(path).ok()) return;
    auto root = loadO4Cookies(files, path);
    if (!root) throw StoreError(root.error().message());
    auto tree = std::move(root).value();
    // A cookie file holding records not understood is left unchanged and the pass fails.
    if (!tree.complete()) throw StoreError("Not changed " + path + ": it holds records not understood");
    bool changed = false;
    for (std::size_t i = 0; i < tree.domainCount(); ++i) changed = operaDomain(tree.domain(i)) || changed;
    // Nothing removed means no backup and no write.
    if (!changed) return;
    guard(path);
    if (const auto saved = saveO4Cookies(files, path, tree); !saved) throw StoreError(saved.error().message());
  }

  // Deletes a cache file the index named; it was confined to its folder
  // when read.
  void deleteCacheFile(const std::string& file, std::vector<std::string>& faults) const {
    // An empty name (one rejected when read) or a file already gone is skipped.
    if (file.empty() || !files.info(file).ok()) return;
    guard(file);
    // A failed delete is noted and the remaining files are still tried.
    if (const auto deleted = files.deleteFile(file); !deleted) faults.push_back(deleted.error().message());
  }

  void operaCache(std::vector<std::string>& faults) {
    const auto& folder = profile.StorePath[ctCache];
    const auto path = folder + "dcache4.url";
    if (folder.empty() || !files.info(path).ok()) return;
    auto loaded = loadO4CacheIndex(files, path);
    if (!loaded) throw StoreError(loaded.error().message());
    auto index = std::move(loaded).value();
    if (!index.complete()) throw StoreError("Not changed " + path + ": it holds records not understood");
    std::vector<std::string> cacheFiles;
    auto& list = items(ctCache);
    // Walking from the end lets removeEntry(i) leave the indexes below i valid.
    for (auto i = index.entries().size(); i-- > 0;) {
      const auto& entry = index.entries()[i];
      // Items are found by name and host, the fields loading filled from the entry.
      const auto* item = profile.StoreItems[ctCache].findByNameAndHost(entry.fileName(), entry.url());
      if (!item || !decide(ctCache, item)) continue;
      cacheFiles.push_back(item->CacheFile);
      list.erase(list.begin() + (item - list.data()));
      index.removeEntry(i);
    }
    // A CacheFile is pushed for every removed entry, even an empty one, so an empty list means
    // nothing was removed.
    if (cacheFiles.empty()) return;
    guard(path);
    if (const auto saved = saveO4CacheIndex(files, path, index); !saved) throw StoreError(saved.error().message());
    // Cache files are deleted only after the new index is saved.
    for (const auto& file : cacheFiles) deleteCacheFile(file, faults);
  }

  void ieIndex(TCacheType store, std::string_view below, std::vector<std::string>& faults) {
    const auto& folder = profile.StorePath[store];
    if (folder.empty()) return;
    const auto path = folder + std::string(below) + "index.dat";
    // A missing index means nothing to change and no fault.
    if (!files.info(path).ok()) return;
    const auto bytes = files.readFile(path);
    if (!bytes) throw StoreError(bytes.error().message());
    const auto index = parseIeCacheIndex(bytes.value());
    if (!index) throw StoreError("Not changed " + path + ": no URL cache index of a known version");
    std::vector<std::uint32_t> offsets;
    std::vector<std::string> cacheFiles;
    auto& list = items(store);
    for (const auto& entry : index->entries) {
      // REDR entries are skipped as in loading, so they never match an item.
      if (entry.type == "REDR") continue;
      const auto* item = profile.StoreItems[store].findByPath(entry.location);
      if (!item || !decide(store, item)) continue;
      // Entries are identified by their offset in the file for withoutIeCacheEntries.
      offsets.push_back(entry.offset);
      cacheFiles.push_back(item->CacheFile);
      list.erase(list.begin() + (item - list.data()));
    }
    if (offsets.empty()) return;
    // No result means some entry could not be taken out; nothing is then written and no cache file
    // is deleted.
    const auto changed = withoutIeCacheEntries(bytes.value(), offsets);
    if (!changed) throw StoreError("Not changed " + path + ": an entry could not be taken out");
    replace(path, std::string_view(reinterpret_cast<const char*>(changed->data()), changed->size()));
    for (const auto& file : cacheFiles) deleteCacheFile(file, faults);
  }

  void ieFavorites() {
    auto root = profile.StorePath[ctBookmarks];
    while (!root.empty() && root.back() == '\\') root.pop_back();
    // Trailing backslashes are stripped so that exactly one separator is added below; a path of
    // only backslashes leaves nothing to work on.
    if (root.empty()) return;
    auto& list = items(ctBookmarks);
    for (auto i = list.size(); i-- > 0;) {
      if (!decide(ctBookmarks, &list[i])) continue;
      // With root "C:\Fav", an empty Path and Name "Site", the file is "C:\Fav\Site.url".
      const auto file = root + list[i].Path + "\\" + list[i].Name + ".url";
      guard(file);
      // A favorite that cannot be deleted stays listed.
      if (files.deleteFile(file)) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
};

// Runs one store's pass; a fault ends only that pass.
template <typename Pass>
void pass(std::vector<std::string>& faults, const TBrowserProfile& profile, TCacheType store, Pass&& run) {
  try {
    run();
  } catch (const std::exception& error) {
    // The fault reads caption, " - ", the store's name, ": " and the exception's message.
    faults.push_back(profile.ProfileCaption(false) + " - " + std::string(cacheTypeName(store)) + ": " + error.what());
  }
}

}  // namespace

void validateStores(const platform::FileOps& files, TBrowserProfile& profile, StoreSet stores,
                    const StoreValidation& validation, std::vector<std::string>& faults) {
  Validator v{files, profile, validation};
  // A store whose bit is not set in `stores` is skipped entirely.
  const auto run = [&](TCacheType store, auto&& work) {
    if ((stores & storeBit(store)) != 0) pass(faults, profile, store, work);
  };
  switch (profile.BrowserType) {
    case bChrome:
    case bEdge:
    case bBrave:
      run(ctCookies, [&] { v.sqlite(ctCookies, SqliteStoreKind::chromiumCookies); });
      run(ctHistory, [&] { v.sqlite(ctHistory, SqliteStoreKind::chromiumHistory); });
      run(ctBookmarks, [&] {
        // Chromium bookmarks are matched by their Content, which chromiumBookmarksWithout takes as
        // the ids to remove.
        v.rewrite(ctBookmarks, [](const std::string& json, const std::vector<TCacheItem>& marked) {
          std::set<std::string> ids;
          for (const auto& item : marked) ids.insert(item.Content);
          return chromiumBookmarksWithout(json, ids);
        });
      });
      break;
    case bOpera:
    case bOpera7:
      // The cache pass gets the fault list for cache files that fail to delete without ending the
      // pass.
      run(ctCache, [&] { v.operaCache(faults); });
      run(ctCookies, [&] { v.operaCookies(); });
      // The text-store functions are passed by name as the Without step of numbered.
      run(ctHistory, [&] { v.numbered(ctHistory, operaHistoryWithout); });
      run(ctBookmarks, [&] { v.numbered(ctBookmarks, operaHotlistWithout); });
      break;
    case bInternetExplorer:
      run(ctCache, [&] { v.ieIndex(ctCache, "Content.IE5\\", faults); });
      run(ctCookies, [&] { v.ieIndex(ctCookies, "", faults); });
      run(ctHistory, [&] { v.ieIndex(ctHistory, "History.IE5\\", faults); });
      run(ctBookmarks, [&] { v.ieFavorites(); });
      break;
    default:
      // Other browsers outside the Mozilla family have no pass.
      if (!MozillaFamilySet.has(profile.BrowserType)) break;
      if (profile.VersionTag == ProfileVersionTag::sqliteStores) {
        run(ctCookies, [&] { v.sqlite(ctCookies, SqliteStoreKind::firefoxCookies); });
        run(ctBookmarks, [&] { v.sqlite(ctBookmarks, SqliteStoreKind::firefoxBookmarks); });
      } else {
        run(ctCookies, [&] { v.textLines(ctCookies); });
        run(ctBookmarks, [&] { v.textLines(ctBookmarks); });
      }
      break;
  }
}

}  // namespace kv::browsers
