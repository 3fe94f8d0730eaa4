/*
 * Reads and edits Chromium's bookmark JSON through an in-memory SQLite database, whose json_tree
 * and json_remove do all parsing. readTree flattens the document into nodes keyed by json_tree ids
 * with parent links. parseChromiumBookmarks turns each "url" object into an item and rebuilds its
 * folder path by walking up those links. chromiumBookmarksWithout strips the checksum, then
 * deletes each requested link by looking up its current path.
 */
#include "browsers/chromium_bookmarks.h"

#include <sqlite3.h>

#include <charconv>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "browsers/sqlite_store.h"
#include "browsers/sqlite_store_readers.h"

namespace kv::browsers {
namespace {

// One JSON object or array; parent is json_tree's id of the enclosing node, or -1 for the root.
struct Node {
  std::int64_t parent = -1;
  std::string kind;  // "folder", "url", or empty for arrays and other objects
  std::string name;
  std::string url;
  std::string id;
  std::string added;
};

std::string column(sqlite3_stmt* statement, int index) {
  // A NULL column, such as a key the object lacks, gives an empty string.
  const auto* text = sqlite3_column_text(statement, index);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, index)))
              : std::string();
}

std::int64_t number(const std::string& text) {
  // Reads leading digits: empty or non-numeric text gives 0, and "12ab" gives 12.
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// SQLite with no database, for its JSON functions.
Database jsonReader() {
  sqlite3* raw = nullptr;
  // SQLite may return a handle even when opening fails, so it is closed before throwing.
  if (sqlite3_open(":memory:", &raw) != SQLITE_OK) {
    sqlite3_close(raw);
    throw StoreError("Cannot start SQLite for the bookmarks");
  }
  return Database(raw, sqlite3_close);
}

// The statement with the JSON text bound as its first value.
Statement prepared(sqlite3* db, const char* sql, std::string_view json) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    throw StoreError(std::string("Cannot read the bookmarks: ") + sqlite3_errmsg(db));
  }
  Statement statement(raw, sqlite3_finalize);
  // SQLITE_STATIC does not copy the text, so `json` must outlive the statement.
  sqlite3_bind_text(statement.get(), 1, json.data(), static_cast<int>(json.size()), SQLITE_STATIC);
  return statement;
}

// Every node of the tree by its id in json_tree, with its parent.
std::map<std::int64_t, Node> readTree(std::string_view json) {
  const auto db = jsonReader();
  const auto statement = prepared(db.get(),
                                  "SELECT id, parent, json_extract(value, '$.type'), json_extract(value, '$.name'), "
                                  "json_extract(value, '$.url'), json_extract(value, '$.id'), "
                                  "json_extract(value, '$.date_added') "
                                  "FROM json_tree(?1) WHERE type IN ('object', 'array')",
                                  json);
  std::map<std::int64_t, Node> nodes;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    Node node;
    // The root row has a NULL parent.
    node.parent = sqlite3_column_type(statement.get(), 1) == SQLITE_NULL ? -1 : sqlite3_column_int64(statement.get(), 1);
    node.kind = column(statement.get(), 2);
    node.name = column(statement.get(), 3);
    node.url = column(statement.get(), 4);
    node.id = column(statement.get(), 5);
    node.added = column(statement.get(), 6);
    nodes.emplace(sqlite3_column_int64(statement.get(), 0), std::move(node));
  }
  // Any end but DONE, such as text that is no JSON, throws instead of returning a partial tree.
  if (step != SQLITE_DONE) throw StoreError(std::string("Cannot read the bookmarks: ") + sqlite3_errmsg(db.get()));
  return nodes;
}

}  // namespace

std::vector<TCacheItem> parseChromiumBookmarks(std::string_view json, const TargetTimeZone& zone) {
  const auto nodes = readTree(json);
  std::vector<TCacheItem> items;
  // std::map yields nodes in id order; once kMaxStoreItems links are taken, later ones are
  // skipped.
  for (const auto& [id, node] : nodes) {
    if (node.kind != "url" || items.size() >= kMaxStoreItems) continue;
    TCacheItem item;
    item.Name = node.name;
    item.Host = node.url;
    item.Content = node.id;
    item.DatabaseID = number(node.id);
    // A missing date_added gives 0 before the zone converts it.
    item.Expires = zone.localFromChromium(number(node.added));
    // Parents come before their children in json_tree: each step up goes
    // to a smaller id, so the walk ends.
    std::int64_t below = id;
    // Only folder names are joined, innermost last; arrays and other objects are passed through. A
    // link in folder "News" in the bookmark bar meets "News", then the bar, giving "Bookmarks
    // bar\News".
    for (auto up = nodes.find(node.parent); up != nodes.end() && up->first < below; up = nodes.find(up->second.parent)) {
      below = up->first;
      if (up->second.kind != "folder") continue;
      item.Path = item.Path.empty() ? up->second.name : up->second.name + "\\" + item.Path;
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::string chromiumBookmarksWithout(std::string_view json, const std::set<std::string>& ids) {
  const auto db = jsonReader();
  // The checksum would no longer fit; without one the browser takes the file.
  std::string out;
  {
    // json_remove returns the document minified, hence the compact output; an absent checksum
    // leaves the content as it was.
    const auto statement = prepared(db.get(), "SELECT json_remove(?1, '$.checksum')", json);
    if (sqlite3_step(statement.get()) != SQLITE_ROW) throw StoreError("Cannot change the bookmarks: no JSON");
    out = column(statement.get(), 0);
  }
  // One link at a time: each removal moves the links after it in their list.
  for (const auto& id : ids) {
    // The path is searched afresh in the current text, as earlier removals shift array indices.
    // One step removes only the first link with that id, and ids not found are skipped.
    const auto found = prepared(db.get(),
                                "SELECT fullkey FROM json_tree(?1) WHERE type = 'object' AND "
                                "json_extract(value, '$.type') = 'url' AND json_extract(value, '$.id') = ?2",
                                out);
    sqlite3_bind_text(found.get(), 2, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
    if (sqlite3_step(found.get()) != SQLITE_ROW) continue;
    const auto path = column(found.get(), 0);
    const auto removal = prepared(db.get(), "SELECT json_remove(?1, ?2)", out);
    sqlite3_bind_text(removal.get(), 2, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
    if (sqlite3_step(removal.get()) != SQLITE_ROW) throw StoreError("Cannot change the bookmarks");
    // The result is copied out before `out`, whose bytes the statement points into, is replaced.
    auto changed = column(removal.get(), 0);
    out = std::move(changed);
  }
  return out;
}

}  // namespace kv::browsers
