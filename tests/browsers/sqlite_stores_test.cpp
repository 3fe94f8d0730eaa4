// Real browser stores read through their SQLite shapes: every row that
// `sqlite3` counts, with the times `sqlite3` computes from the raw columns,
// and removals that leave a sound store without exactly those rows.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browsers/sqlite_store.h"
#include "browsers/sqlite_store_readers.h"
#include "platform/drive_map.h"
#include "platform/file_ops.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::browsers {
namespace {

namespace fs = std::filesystem;

// Runs sqlite3 on a host file; one output line per row, "|" between columns.
std::vector<std::string> sqliteLines(const fs::path& file, const std::string& sql) {
  const auto result = test::runCommand("sqlite3 '" + file.string() + "' \"" + sql + "\"");
  EXPECT_EQ(result.status, 0) << sql;
  std::vector<std::string> lines;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Drive {
 public:
  Drive() : files_(drives_) { drives_.map('C', dir_.path()); }
  // The fixture decompressed onto the drive, named by its Windows path.
  std::string fixture(const std::string& relative) {
    const auto host = test::realFixture("browsers/" + relative, dir_.path());
    return "C:\\" + host.filename().string();
  }
  fs::path host(const std::string& windowsPath) const { return dir_.path() / windowsPath.substr(3); }
  const platform::FileOps& files() const { return files_; }

 private:
  test::TempDir dir_;
  platform::DriveMap drives_;
  platform::FileOps files_;
};

// The day count a UTC stamp gives when the target's zone is UTC.
double utcDays(const std::string& seconds) {
  return seconds.empty() ? 0 : static_cast<double>(std::stoll(seconds)) / 86400 + 25569;
}

TEST(SqliteStores, RealStoresReadEveryRowWithItsTime) {
  struct Case {
    const char* fixture;
    SqliteStoreKind kind;
    // Each row's id and the stamp in Unix seconds (empty for none), as
    // sqlite3 computes it from the raw column.
    std::string reference;
    bool lastAccess;  // the stamp is LastAccess, else Expires
  };
  const Case cases[] = {
      {"firefox10-cookies.sqlite.xz", SqliteStoreKind::firefoxCookies,
       "SELECT id, CASE WHEN expiry<>0 THEN expiry END FROM moz_cookies ORDER BY id", false},
      {"firefox10-cookies.sqlite.xz", SqliteStoreKind::firefoxCookies,
       "SELECT id, CASE WHEN lastAccessed/1000000<>0 THEN lastAccessed/1000000 END FROM moz_cookies ORDER BY id", true},
      {"firefox-places.sqlite.xz", SqliteStoreKind::firefoxHistory,
       "SELECT id, CASE WHEN visit_date/1000000<>0 THEN visit_date/1000000 END FROM moz_historyvisits ORDER BY id", true},
      {"firefox-places.sqlite.xz", SqliteStoreKind::firefoxBookmarks,
       "SELECT b.id, CASE WHEN b.lastModified/1000000<>0 THEN b.lastModified/1000000 END "
       "FROM moz_bookmarks b JOIN moz_places p ON b.fk=p.id ORDER BY b.id", true},
      // Chromium counts microseconds since 1601.
      {"chrome68-Cookies.xz", SqliteStoreKind::chromiumCookies,
       "SELECT rowid, CASE WHEN expires_utc>0 THEN expires_utc/1000000-11644473600 END FROM cookies ORDER BY rowid",
       false},
      {"chrome68-Cookies.xz", SqliteStoreKind::chromiumCookies,
       "SELECT rowid, CASE WHEN last_access_utc>0 THEN last_access_utc/1000000-11644473600 END FROM cookies "
       "ORDER BY rowid", true},
      {"chrome-History.xz", SqliteStoreKind::chromiumHistory,
       "SELECT id, CASE WHEN visit_time>0 THEN visit_time/1000000-11644473600 END FROM visits ORDER BY id", true},
  };
  const TargetTimeZone utc;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    Drive drive;
    const auto path = drive.fixture(c.fixture);
    const SqliteStore store(drive.files(), path);
    std::vector<TCacheItem> items;
    readSqliteStore(store, c.kind, utc, items);
    const auto expected = sqliteLines(drive.host(path), c.reference);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto bar = expected[i].find('|');
      EXPECT_EQ(std::to_string(items[i].DatabaseID), expected[i].substr(0, bar));
      EXPECT_DOUBLE_EQ(c.lastAccess ? items[i].LastAccess : items[i].Expires, utcDays(expected[i].substr(bar + 1)));
    }
  }
}

TEST(SqliteStores, CookieFieldsOfBothFamilies) {
  Drive drive;
  const TargetTimeZone utc;
  std::vector<TCacheItem> chrome;
  readSqliteStore(SqliteStore(drive.files(), drive.fixture("chrome68-Cookies.xz")), SqliteStoreKind::chromiumCookies,
                  utc, chrome);
  ASSERT_FALSE(chrome.empty());
  EXPECT_EQ(chrome[0].Host, ".google.com");
  EXPECT_EQ(chrome[0].Name, "__utma");
  EXPECT_EQ(chrome[0].Path, "/gmail/about/");

  std::vector<TCacheItem> firefox;
  const auto path = drive.fixture("firefox10-cookies.sqlite.xz");
  readSqliteStore(SqliteStore(drive.files(), path), SqliteStoreKind::firefoxCookies, utc, firefox);
  const auto rows = sqliteLines(drive.host(path), "SELECT host, name, path, value, isSecure, originAttributes "
                                                  "FROM moz_cookies ORDER BY id");
  ASSERT_EQ(firefox.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& item = firefox[i];
    EXPECT_EQ(item.Host + "|" + item.Name + "|" + item.Path + "|" + item.Content + "|" +
                  (item.ServerSecure ? "1" : "0") + "|" + item.OriginAttributes,
              rows[i]);
  }
}

TEST(SqliteStores, RemovalIsOneTransactionThatLeavesEveryOtherRow) {
  Drive drive;
  const auto path = drive.fixture("firefox10-cookies.sqlite.xz");
  const auto everyRow = "SELECT * FROM moz_cookies ORDER BY id";
  const auto before = sqliteLines(drive.host(path), everyRow);
  ASSERT_GT(before.size(), 3u);
  const auto ids = sqliteLines(drive.host(path), "SELECT id FROM moz_cookies ORDER BY id LIMIT 2");
  const std::int64_t removed[] = {std::stoll(ids[0]), std::stoll(ids[1])};

  SqliteStore store(drive.files(), path);
  // A failing statement takes back the whole change.
  EXPECT_THROW(store.deleteRows("no_such_table", "id", removed), StoreError);
  store.deleteRows("moz_cookies", "id", removed);
  const auto bytes = store.content();
  const auto written = drive.host(path).string() + ".written";
  std::ofstream(written, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));

  EXPECT_EQ(sqliteLines(written, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  const auto after = sqliteLines(written, everyRow);
  EXPECT_EQ(after, std::vector<std::string>(before.begin() + 2, before.end()));
  // The store on the target is not touched by the working copy.
  EXPECT_EQ(sqliteLines(drive.host(path), everyRow), before);
}

// A browser that stopped without merging its write-ahead log leaves rows
// only in the log: they are read, and the store written back holds them
// merged, with no log left to be replayed over it.
TEST(SqliteStores, WriteAheadLogIsMergedAndNotLeftBehind) {
  Drive drive;
  const auto store = drive.host("C:\\Cookies");
  const auto made = test::runCommand(
      "cd '" + store.parent_path().string() + "' && printf '%s\\n' "
      "'PRAGMA journal_mode=WAL;' 'CREATE TABLE cookies(host_key TEXT, name TEXT);' "
      "\"INSERT INTO cookies VALUES('a.test','x'),('b.test','y'),('c.test','z');\" "
      "'.shell cp live Cookies && cp live-wal Cookies-wal' | sqlite3 live");
  ASSERT_EQ(made.status, 0);
  ASSERT_TRUE(fs::exists(store.string() + "-wal"));

  SqliteStore database(drive.files(), "C:\\Cookies");
  std::vector<TCacheItem> items;
  readSqliteStore(database, SqliteStoreKind::chromiumCookies, TargetTimeZone{}, items);
  ASSERT_EQ(items.size(), 3u);
  const std::int64_t second[] = {items[1].DatabaseID};
  database.deleteRows(sqliteStoreShape(SqliteStoreKind::chromiumCookies).rowTable,
                      sqliteStoreShape(SqliteStoreKind::chromiumCookies).idColumn, second);
  database.save();

  EXPECT_FALSE(fs::exists(store.string() + "-wal"));
  EXPECT_FALSE(fs::exists(store.string() + "-wal.kv-aside"));
  EXPECT_EQ(sqliteLines(store, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(sqliteLines(store, "SELECT host_key FROM cookies ORDER BY rowid"),
            (std::vector<std::string>{"a.test", "c.test"}));
}

TEST(SqliteStores, WhatIsNoStoreIsAnErrorNamingIt) {
  Drive drive;
  std::ofstream(drive.host("C:\\Cookies")) << "not a database, only text that is long enough to be read\n";
  try {
    const SqliteStore store(drive.files(), "C:\\Cookies");
    FAIL() << "opened";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("C:\\Cookies"), std::string::npos) << error.what();
  }
  EXPECT_THROW(SqliteStore(drive.files(), "C:\\Missing"), StoreError);

  // A database without the table lists nothing.
  const auto places = drive.fixture("firefox-places.sqlite.xz");
  std::vector<TCacheItem> items;
  readSqliteStore(SqliteStore(drive.files(), places), SqliteStoreKind::chromiumCookies, TargetTimeZone{}, items);
  EXPECT_TRUE(items.empty());
}

}  // namespace
}  // namespace kv::browsers
