/*
 * Wraps a Mozilla permissions.sqlite file. The constructor opens an existing file for reading and
 * writing and checks that moz_hosts exists; Rows lists the allow and deny rows of one type; Apply
 * writes deny changes. Statement owns one prepared statement and finalizes it on every way out of
 * a scope, including the exceptions thrown by Fail. Every error becomes a std::runtime_error whose
 * message names the file.
 */
#include "immunize/permission_database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace kv::immunize {

namespace {

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    // A failed prepare leaves statement_ null, so callers test it through operator bool before
    // they bind or step.
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
  }
  // sqlite3_finalize on a null statement does nothing, so a failed prepare needs no special case.
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return statement_ != nullptr; }
  sqlite3_stmt* get() const { return statement_; }
  void bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call. The
    // explicit size means the text needs no terminating NUL.
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

PermissionDatabase::PermissionDatabase(const std::filesystem::path& file) : file_(file) {
  // No SQLITE_OPEN_CREATE: a missing store stays missing.
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) Fail("cannot open");
  sqlite3_exec(db_, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
  Statement table(db_, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='moz_hosts'");
  if (!table) Fail("cannot read");
  // The query returns no row when the file has no moz_hosts table.
  if (sqlite3_step(table.get()) != SQLITE_ROW) Fail("no table moz_hosts");
}

PermissionDatabase::~PermissionDatabase() { sqlite3_close(db_); }

void PermissionDatabase::Fail(std::string_view what) const {
  std::string message = "permission store " + file_.string() + ": " + std::string(what);
  // The handle's error message is appended only when a handle exists.
  if (db_) message += ": " + std::string(sqlite3_errmsg(db_));
  throw std::runtime_error(message);
}

std::vector<PermissionRow> PermissionDatabase::Rows(std::string_view type) const {
  // Rows whose permission is neither 1 nor 2 are left out.
  Statement query(db_, "SELECT id, host, permission FROM moz_hosts WHERE type=?1 AND permission IN (1, 2)");
  if (!query) Fail("cannot read");
  query.bind(1, type);
  std::vector<PermissionRow> rows;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
    const auto* host = reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 1));
    // A NULL host column becomes an empty string.
    rows.push_back({sqlite3_column_int64(query.get(), 0), host ? host : "", sqlite3_column_int(query.get(), 2)});
  }
  // The loop also ends on an error, and Fail then throws, so a partial list is never returned.
  if (step != SQLITE_DONE) Fail("cannot read");
  return rows;
}

void PermissionDatabase::Apply(std::string_view type, const std::vector<PermissionChange>& changes) {
  // An empty list opens no transaction.
  if (changes.empty()) return;
  // IMMEDIATE takes the write lock at the start, so a busy database fails here before any change
  // is made.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) Fail("cannot write");
  for (const auto& change : changes) {
    // The parameters are numbered ?1, ?2 and ?3, so makeDeny binds only ?3 (the id) and the other
    // two kinds bind only host and type.
    const char* sql = change.kind == PermissionChange::addDeny
                          ? "INSERT INTO moz_hosts (host, type, permission) VALUES (?1, ?2, 2)"
                      : change.kind == PermissionChange::makeDeny
                          ? "UPDATE moz_hosts SET permission=2 WHERE id=?3"
                          : "DELETE FROM moz_hosts WHERE host=?1 AND type=?2 AND permission=2";
    Statement statement(db_, sql);
    bool done = static_cast<bool>(statement);
    if (done) {
      if (change.kind != PermissionChange::makeDeny) {
        statement.bind(1, change.host);
        statement.bind(2, type);
      } else {
        statement.bind(3, change.id);
      }
      done = sqlite3_step(statement.get()) == SQLITE_DONE;
    }
    if (!done) {
      // The message is read before ROLLBACK, which could replace it.
      const std::string reason = sqlite3_errmsg(db_);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw std::runtime_error("permission store " + file_.string() + ": cannot write: " + reason);
    }
  }
  // A failed COMMIT is rolled back so that no half-written change stays in the transaction.
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::string reason = sqlite3_errmsg(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw std::runtime_error("permission store " + file_.string() + ": cannot write: " + reason);
  }
}

}  // namespace kv::immunize
