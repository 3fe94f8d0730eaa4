// A browser's SQLite store (Firefox cookies.sqlite and places.sqlite,
// Chromium Cookies and History), worked on in a private copy: the store and
// the write-ahead log or journal beside it are read from the target into a
// temporary folder of this host, so that SQLite finds what the browser left
// (and recovers it as the browser would) without writing to the target.
// The stores come from the scanned disk: SQLite is told not to trust their
// schema, runs no triggers or views of theirs, and every value from outside
// goes into a statement as a bound parameter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kv::browsers {

// What failed on which store: "Cannot read C:\...\Cookies: file is not a
// database".
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One row of a query, column by column.
class StoreRow {
 public:
  explicit StoreRow(sqlite3_stmt* statement) : statement_(statement) {}
  int columns() const;
  std::string_view name(int column) const;
  bool isNull(int column) const;
  bool isInteger(int column) const;
  std::string text(int column) const;
  std::int64_t integer(int column) const;

 private:
  sqlite3_stmt* statement_;
};

class SqliteStore {
 public:
  // Throws StoreError when the store cannot be read or is no database.
  SqliteStore(const platform::FileOps& files, std::string_view path);
  ~SqliteStore();
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  const std::string& path() const { return path_; }
  bool hasTable(std::string_view table) const;

  // Runs a query of this program's own text, the values bound in order;
  // `row` is called for each result row. Throws StoreError on a failure.
  void query(std::string_view sql, std::span<const std::int64_t> values,
             const std::function<void(const StoreRow&)>& row) const;

  // Deletes the rows whose `idColumn` holds one of `ids`, in one
  // transaction: all of them, or (on any failure) none, and the failure is
  // thrown. `table` and `idColumn` are this program's names, never a
  // store's.
  void deleteRows(std::string_view table, std::string_view idColumn, std::span<const std::int64_t> ids);

  // The store's content as one file, its log merged in.
  std::vector<std::uint8_t> content();

  // Writes the working copy back in the store's place, its log merged in.
  // The browser's own log beside the store is set aside first (else SQLite
  // would replay it over the new file) and put back when the store cannot
  // be replaced; so the target holds the old store with its log or the new
  // store without one. Throws StoreError naming what failed.
  void save();

 private:
  [[noreturn]] void fail(std::string_view what) const;
  void execute(const char* sql);

  const platform::FileOps& files_;
  std::string path_;
  std::filesystem::path folder_;
  sqlite3* db_ = nullptr;
};

}  // namespace kv::browsers
