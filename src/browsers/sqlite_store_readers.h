// The browser stores kept in SQLite: for each, its table, the query that
// lists its items, the column a row is removed by, and which column fills
// which item field. The layouts of several browser versions are covered by
// mapping every column that a row has.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "browsers/browser_types.h"
#include "browsers/sqlite_store.h"
#include "browsers/target_time_zone.h"

namespace kv::browsers {

enum class SqliteStoreKind {
  firefoxCookies,     // cookies.sqlite
  firefoxBookmarks,   // places.sqlite
  firefoxHistory,     // places.sqlite
  chromiumCookies,    // Cookies, Network\Cookies
  chromiumHistory,    // History
  chromiumBookmarks,  // History of the oldest versions ("starred")
};

enum class ItemField { DatabaseID, Name, Content, Host, Path, ServerSecure, Expires, LastAccess, OriginAttributes };

// How a column's integers count time.
enum class StampKind { none, unixSeconds, unixMicroseconds, chromiumMicroseconds };

struct ColumnMapping {
  std::string_view column;
  ItemField field;
  StampKind stamp = StampKind::none;
};

struct SqliteStoreShape {
  SqliteStoreKind kind;
  std::string_view table;     // nothing is read when the store lacks it
  std::string_view select;
  std::string_view rowTable;  // where a row is removed, by idColumn = DatabaseID
  std::string_view idColumn;
  std::span<const ColumnMapping> columns;
};

const SqliteStoreShape& sqliteStoreShape(SqliteStoreKind kind);

// Appends the store's items to `items` (up to kMaxStoreItems); a store
// without the table adds none. Throws StoreError on a failing read, after
// the rows read so far were added.
void readSqliteStore(const SqliteStore& store, SqliteStoreKind kind, const TargetTimeZone& zone,
                     std::vector<TCacheItem>& items);

}  // namespace kv::browsers
