/*
 * Ties each SQLite store kind to the table it needs, the SELECT that lists its items, the table
 * and column a row is deleted by, and the columns that fill item fields, with the unit of any time
 * stamp. readSqliteStore looks up a shape, runs its query through SqliteStore, and on the first
 * row matches each result column to a mapping by name, ignoring case. It then fills one TCacheItem
 * per row through fill and stampOf. Unmapped columns and NULL values leave the field at its
 * default. store_validation.cpp reuses the same shapes to delete marked rows by rowTable and
 * idColumn.
 */
#include "browsers/sqlite_store_readers.h"

#include <array>

#include "platform/text_codec.h"

namespace kv::browsers {
namespace {

using F = ItemField;
using S = StampKind;

// expiry counts seconds and lastAccessed microseconds, both since the Unix epoch.
constexpr std::array kFirefoxCookieColumns{
    ColumnMapping{"id", F::DatabaseID},
    ColumnMapping{"name", F::Name},
    ColumnMapping{"value", F::Content},
    ColumnMapping{"host", F::Host},
    ColumnMapping{"path", F::Path},
    ColumnMapping{"isSecure", F::ServerSecure},
    ColumnMapping{"expiry", F::Expires, S::unixSeconds},
    ColumnMapping{"lastAccessed", F::LastAccess, S::unixMicroseconds},
    ColumnMapping{"originAttributes", F::OriginAttributes},
};

// dateAdded lands in Expires and lastModified in LastAccess, as the item has no other time fields.
constexpr std::array kFirefoxBookmarkColumns{
    ColumnMapping{"id", F::DatabaseID},
    ColumnMapping{"title", F::Name},
    ColumnMapping{"url", F::Host},
    ColumnMapping{"dateAdded", F::Expires, S::unixMicroseconds},
    ColumnMapping{"lastModified", F::LastAccess, S::unixMicroseconds},
};

constexpr std::array kFirefoxHistoryColumns{
    ColumnMapping{"id", F::DatabaseID},
    ColumnMapping{"title", F::Name},
    ColumnMapping{"url", F::Host},
    ColumnMapping{"visit_date", F::LastAccess, S::unixMicroseconds},
};

// kv_row is the alias the query gives rowid; secure and is_secure both fill ServerSecure, so
// either column layout sets it.
constexpr std::array kChromiumCookieColumns{
    ColumnMapping{"kv_row", F::DatabaseID},
    ColumnMapping{"name", F::Name},
    ColumnMapping{"value", F::Content},
    ColumnMapping{"host_key", F::Host},
    ColumnMapping{"path", F::Path},
    ColumnMapping{"secure", F::ServerSecure},
    ColumnMapping{"is_secure", F::ServerSecure},
    ColumnMapping{"expires_utc", F::Expires, S::chromiumMicroseconds},
    ColumnMapping{"last_access_utc", F::LastAccess, S::chromiumMicroseconds},
};

constexpr std::array kChromiumHistoryColumns{
    ColumnMapping{"id", F::DatabaseID},
    ColumnMapping{"title", F::Name},
    ColumnMapping{"url", F::Host},
    ColumnMapping{"visit_time", F::LastAccess, S::chromiumMicroseconds},
};

// The query joins urls and keeps only starred rows whose url_id is above 0.
constexpr std::array kChromiumBookmarkColumns{
    ColumnMapping{"id", F::DatabaseID},
    ColumnMapping{"title", F::Name},
    ColumnMapping{"url", F::Host},
    ColumnMapping{"date_modified", F::LastAccess, S::chromiumMicroseconds},
};

// Chromium's cookie rows have no unique column of their own (creation
// times repeat), so they are removed by their row id.
const std::array kShapes{
    SqliteStoreShape{SqliteStoreKind::firefoxCookies, "moz_cookies", "SELECT * FROM moz_cookies ORDER BY id",
                     "moz_cookies", "id", kFirefoxCookieColumns},
    SqliteStoreShape{SqliteStoreKind::firefoxBookmarks, "moz_bookmarks",
                     "SELECT moz_bookmarks.id, moz_bookmarks.dateAdded, moz_bookmarks.lastModified, "
                     "coalesce(moz_bookmarks.title, moz_places.title) AS title, moz_places.url "
                     "FROM moz_bookmarks JOIN moz_places ON moz_bookmarks.fk = moz_places.id ORDER BY moz_bookmarks.id",
                     "moz_bookmarks", "id", kFirefoxBookmarkColumns},
    SqliteStoreShape{SqliteStoreKind::firefoxHistory, "moz_historyvisits",
                     "SELECT moz_historyvisits.id, moz_historyvisits.visit_date, moz_places.title, moz_places.url "
                     "FROM moz_historyvisits LEFT JOIN moz_places ON moz_historyvisits.place_id = moz_places.id "
                     "ORDER BY moz_historyvisits.id",
                     "moz_historyvisits", "id", kFirefoxHistoryColumns},
    SqliteStoreShape{SqliteStoreKind::chromiumCookies, "cookies", "SELECT rowid AS kv_row, * FROM cookies ORDER BY rowid",
                     "cookies", "rowid", kChromiumCookieColumns},
    SqliteStoreShape{SqliteStoreKind::chromiumHistory, "visits",
                     "SELECT visits.id, visits.visit_time, urls.title, urls.url "
                     "FROM visits LEFT JOIN urls ON visits.url = urls.id ORDER BY visits.id",
                     "visits", "id", kChromiumHistoryColumns},
    SqliteStoreShape{SqliteStoreKind::chromiumBookmarks, "starred",
                     "SELECT starred.id, starred.date_modified, urls.title, urls.url "
                     "FROM starred LEFT JOIN urls ON starred.url_id = urls.id WHERE starred.url_id > 0 ORDER BY starred.id",
                     "starred", "id", kChromiumBookmarkColumns},
};

// Microsecond stamps are divided by 1,000,000 with truncation, e.g. 1700000000123456 becomes
// 1700000000 seconds; Chromium stamps go to the zone unchanged.
LocalDateTime stampOf(std::int64_t value, StampKind kind, const TargetTimeZone& zone) {
  switch (kind) {
    case StampKind::unixSeconds:
      return zone.localFromUnix(value);
    case StampKind::unixMicroseconds:
      return zone.localFromUnix(value / 1000000);
    case StampKind::chromiumMicroseconds:
      return zone.localFromChromium(value);
    default:
      // StampKind::none and any other value give 0, the same as an absent time.
      return 0;
  }
}

void fill(TCacheItem& item, const ColumnMapping& mapping, const StoreRow& row, int column,
          const TargetTimeZone& zone) {
  switch (mapping.field) {
    case F::DatabaseID:
      // DatabaseID is the value deletion matches against idColumn, so it must come from that
      // column (rowid for Chromium cookies).
      item.DatabaseID = row.integer(column);
      break;
    case F::ServerSecure:
      // Any nonzero integer counts as secure.
      item.ServerSecure = row.integer(column) != 0;
      break;
    case F::Expires:
      // A stamp stored as text or real gives 0 instead of being converted.
      item.Expires = row.isInteger(column) ? stampOf(row.integer(column), mapping.stamp, zone) : 0;
      break;
    case F::LastAccess:
      item.LastAccess = row.isInteger(column) ? stampOf(row.integer(column), mapping.stamp, zone) : 0;
      break;
    case F::Name:
      item.Name = row.text(column);
      break;
    case F::Content:
      item.Content = row.text(column);
      break;
    case F::Host:
      item.Host = row.text(column);
      break;
    case F::Path:
      item.Path = row.text(column);
      break;
    case F::OriginAttributes:
      item.OriginAttributes = row.text(column);
      break;
  }
}

}  // namespace

const SqliteStoreShape& sqliteStoreShape(SqliteStoreKind kind) {
  // kShapes is indexed by the enum's value, so its entries must keep SqliteStoreKind's order,
  // firefoxCookies at 0 through chromiumBookmarks at 5.
  return kShapes[static_cast<std::size_t>(kind)];
}

void readSqliteStore(const SqliteStore& store, SqliteStoreKind kind, const TargetTimeZone& zone,
                     std::vector<TCacheItem>& items) {
  const auto& shape = sqliteStoreShape(kind);
  // A store without the table adds nothing and raises no fault.
  if (!store.hasTable(shape.table)) return;
  std::vector<const ColumnMapping*> mapped;
  std::size_t read = 0;
  // No values are bound, as each select is fixed text.
  store.query(shape.select, {}, [&](const StoreRow& row) {
    // Every row is still stepped through, but once read passes kMaxStoreItems the rest are
    // dropped; with a limit of 3, rows 4 onward add nothing.
    if (read++ >= kMaxStoreItems) return;
    // Column names are the same for every row of one statement, so the mapping is built once, on
    // the first row.
    if (mapped.empty()) {
      for (int column = 0; column < row.columns(); ++column) {
        const ColumnMapping* found = nullptr;
        for (const auto& mapping : shape.columns) {
          // There is no break, so if two mappings matched one column name the later one would win.
          if (platform::equalsNoCase(mapping.column, row.name(column))) found = &mapping;
        }
        mapped.push_back(found);
      }
    }
    TCacheItem item;
    for (int column = 0; column < row.columns(); ++column) {
      // mapped is indexed by column position, matching the order built above.
      if (mapped[static_cast<std::size_t>(column)] && !row.isNull(column)) {
        fill(item, *mapped[static_cast<std::size_t>(column)], row, column, zone);
      }
    }
    // Each item is appended at once, so a step failing later leaves the rows already read in
    // items.
    items.push_back(std::move(item));
  });
}

}  // namespace kv::browsers
