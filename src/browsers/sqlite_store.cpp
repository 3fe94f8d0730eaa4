/*
 * Edits a browser's SQLite store only in a private copy and writes the result back in one step.
 * The constructor copies the store, and any -wal or -journal file beside it, into a working
 * folder. It opens that copy read-write with restricted settings and proves it is a database by
 * reading sqlite_master; on any failure it closes the handle and removes the folder before
 * rethrowing. hasTable, query and deleteRows then touch only the copy, and each turns a SQLite
 * failure into StoreError through fail. content merges the log into the copy's main file and reads
 * it back; save puts those bytes over the target's store after setting the target's logs aside.
 */
#include "browsers/sqlite_store.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "browsers/working_copy.h"

namespace kv::browsers {
namespace {

// The files SQLite keeps beside a store while a change is not yet merged.
constexpr const char* kLogSuffixes[] = {"-wal", "-journal"};
// What a set-aside log is called while the store is replaced.
constexpr std::string_view kAsideSuffix = ".kv-aside";

// Statements that cannot finish or whose handle must be freed on every path.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) {
    // A failed prepare yields a null handle; every caller checks get() before binding or stepping
    // and reports the failure through fail.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) {
      statement_ = nullptr;
    }
  }
  // sqlite3_finalize does nothing for a null statement, so a failed prepare needs no separate case
  // here.
  ~Statement() { sqlite3_finalize(statement_); }
  // Copying is deleted so that exactly one object finalizes a given statement.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

int StoreRow::columns() const { return sqlite3_column_count(statement_); }

std::string_view StoreRow::name(int column) const {
  const char* name = sqlite3_column_name(statement_, column);
  // A null name from SQLite becomes an empty one, so a name lookup simply finds no mapping for
  // that column.
  return name ? name : "";
}

bool StoreRow::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

bool StoreRow::isInteger(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_INTEGER; }

std::string StoreRow::text(int column) const {
  const auto* text = sqlite3_column_text(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  // The byte count is taken after sqlite3_column_text, so it counts the text form; the copy is
  // bounded by that length, not by a terminator. A NULL column gives a null pointer and an empty
  // string.
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

std::int64_t StoreRow::integer(int column) const { return sqlite3_column_int64(statement_, column); }

SqliteStore::SqliteStore(const platform::FileOps& files, std::string_view path) : files_(files), path_(path) {
  auto bytes = files.readFile(path);
  if (!bytes) throw StoreError(bytes.error().message());
  // The folder is made before the try, since the catch below removes it.
  folder_ = makeWorkingFolder();
  try {
    const auto copy = folder_ / "store";
    writeWorkingFile(copy, bytes.value());
    // Each log is copied with the same suffix beside the copy, so SQLite finds and replays it on
    // open; a log that cannot be read is skipped without a fault.
    for (const char* suffix : kLogSuffixes) {
      const auto log = files.readFile(path_ + suffix);
      if (log) writeWorkingFile(copy.string() + suffix, log.value());
    }
    // A failed open may still leave a handle in db_; fail reads its message, and the catch closes
    // it (closing a null handle does nothing).
    if (sqlite3_open_v2(copy.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail("open");
    // Defensive mode keeps SQL from writing to the file's structure directly, for instance through
    // writable_schema.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // The store's schema is not trusted and its triggers and views are switched off, so reading or
    // deleting rows runs none of the store's own definitions.
    for (const auto option : {SQLITE_DBCONFIG_TRUSTED_SCHEMA, SQLITE_DBCONFIG_ENABLE_TRIGGER,
                              SQLITE_DBCONFIG_ENABLE_VIEW}) {
      sqlite3_db_config(db_, option, 0, nullptr);
    }
    // Reading the schema is what tells a database from other bytes.
    Statement probe(db_, "SELECT count(*) FROM sqlite_master");
    // Bytes that are not SQLite fail here, giving for example "Cannot read <path>: file is not a
    // database".
    if (!probe.get() || sqlite3_step(probe.get()) != SQLITE_ROW) fail("read");
  } catch (...) {
    // A constructor that throws gets no destructor call, so the cleanup done by ~SqliteStore is
    // repeated here.
    sqlite3_close(db_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    throw;
  }
}

SqliteStore::~SqliteStore() {
  sqlite3_close(db_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void SqliteStore::fail(std::string_view what) const {
  // Message form: "Cannot " + what + " " + path + ": " + SQLite's message, e.g. "Cannot change
  // C:\x\Cookies: database is locked".
  throw StoreError("Cannot " + std::string(what) + " " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
}

bool SqliteStore::hasTable(std::string_view table) const {
  // The name is bound as ?1 and compared with COLLATE NOCASE, so "Cookies" finds a table called
  // "cookies".
  Statement statement(db_, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
  if (!statement.get() ||
      sqlite3_bind_text(statement.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT) !=
          SQLITE_OK) {
    fail("read the tables of");
  }
  const int step = sqlite3_step(statement.get());
  // SQLITE_DONE means no such table; any other code besides a row is a read failure.
  if (step != SQLITE_ROW && step != SQLITE_DONE) fail("read the tables of");
  return step == SQLITE_ROW;
}

void SqliteStore::query(std::string_view sql, std::span<const std::int64_t> values,
                        const std::function<void(const StoreRow&)>& row) const {
  Statement statement(db_, sql);
  if (!statement.get()) fail("query");
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Parameters count from 1, so values[0] binds ?1, values[1] binds ?2.
    if (sqlite3_bind_int64(statement.get(), static_cast<int>(i + 1), values[i]) != SQLITE_OK) fail("query");
  }
  // One StoreRow wraps the statement for every row and reads whichever row the last step produced,
  // so a callback must not keep it past its call.
  const StoreRow current(statement.get());
  while (true) {
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE) return;
    if (step != SQLITE_ROW) fail("read the rows of");
    // An exception from the callback leaves the loop; Statement's destructor still finalizes the
    // handle.
    row(current);
  }
}

void SqliteStore::execute(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("change");
}

void SqliteStore::deleteRows(std::string_view table, std::string_view idColumn, std::span<const std::int64_t> ids) {
  // Table and column come from the store shapes and are quoted as identifiers; only the id values
  // are bound.
  const std::string sql = "DELETE FROM \"" + std::string(table) + "\" WHERE \"" + std::string(idColumn) + "\"=?1";
  // BEGIN IMMEDIATE takes the write lock at the start, so every delete below commits together or
  // the rollback undoes them all.
  execute("BEGIN IMMEDIATE");
  try {
    Statement statement(db_, sql);
    if (!statement.get()) fail("change");
    for (const auto id : ids) {
      // The reset lets the statement run again after the previous id's step returned DONE; on a
      // fresh statement it has no effect.
      sqlite3_reset(statement.get());
      if (sqlite3_bind_int64(statement.get(), 1, id) != SQLITE_OK || sqlite3_step(statement.get()) != SQLITE_DONE) {
        fail("change");
      }
    }
  } catch (...) {
    // The rollback's own result is ignored so that the original failure is the one rethrown.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  execute("COMMIT");
}

std::vector<std::uint8_t> SqliteStore::content() {
  // Merges a write-ahead log into the file and leaves none behind.
  execute("PRAGMA journal_mode=DELETE");
  // After the switch to DELETE mode the main file holds every change, so reading it alone is
  // enough.
  std::ifstream in(folder_ / "store", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // Reaching the end is the normal stop; only a failure before the end is reported.
  if (!in.eof() && in.fail()) throw StoreError("Cannot read the working copy of " + path_);
  return bytes;
}

void SqliteStore::save() {
  const auto bytes = content();
  std::vector<std::string> setAside;
  const auto putBack = [&] {
    // Put-back results are ignored; the failure that caused the put-back is the one thrown.
    for (const auto& log : setAside) (void)files_.move(log + std::string(kAsideSuffix), log);
  };
  // The shared-memory index only describes the log; it goes with it.
  for (const char* suffix : {"-wal", "-journal", "-shm"}) {
    const auto log = path_ + suffix;
    // A log that is not beside the store is simply not set aside.
    if (!files_.info(log).ok()) continue;
    // Any aside file left from before is deleted first so that the move can take its name.
    const auto aside = log + std::string(kAsideSuffix);
    (void)files_.deleteFile(aside);
    if (const auto moved = files_.move(log, aside); !moved) {
      putBack();
      throw StoreError(moved.error().message());
    }
    setAside.push_back(log);
  }
  const auto written =
      files_.replaceFile(path_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!written) {
    putBack();
    throw StoreError(written.error().message());
  }
  // With the new store in place the set-aside logs are dropped; a failed delete leaves only a
  // .kv-aside file, which SQLite does not look for.
  for (const auto& log : setAside) (void)files_.deleteFile(log + std::string(kAsideSuffix));
}

}  // namespace kv::browsers
