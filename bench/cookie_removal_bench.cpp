// Removing 10,000 of 100,000 cookies from a Chromium cookie store through
// the browser layer (copy in, read every row, delete in one transaction,
// write back), beside sqlite3 deleting the same rows in one transaction of
// its own. Prints its figures; see README.md.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_run.h"
#include "child_process.h"
#include "browsers/sqlite_store.h"
#include "browsers/sqlite_store_readers.h"
#include "platform/drive_map.h"
#include "platform/file_ops.h"

namespace {

namespace fs = std::filesystem;
using namespace kv;
using Clock = std::chrono::steady_clock;

// With kRows 100000 and kEvery 10, the rows whose id is a multiple of 10 go: 10,000 of them, the
// figure printed as kRows / kEvery.
constexpr int kRows = 100000;
constexpr int kEvery = 10;  // every tenth row goes

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A store laid out as Chromium 68 writes it, with kRows cookies.
bool writeStore(const fs::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  // The schema and an opening BEGIN go in one exec, so every insert below falls in one transaction
  // that the COMMIT after the loop closes.
  const char* schema =
      "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
      "CREATE TABLE cookies (creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,name TEXT NOT NULL,"
      "value TEXT NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,is_secure INTEGER NOT NULL,"
      "is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT NULL, has_expires INTEGER NOT NULL DEFAULT 1,"
      "is_persistent INTEGER NOT NULL DEFAULT 1,priority INTEGER NOT NULL DEFAULT 1,"
      "encrypted_value BLOB DEFAULT '',firstpartyonly INTEGER NOT NULL DEFAULT 0,UNIQUE (host_key, name, path));"
      "BEGIN;";
  bool ok = sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* insert = nullptr;
  // ?1 is bound once and used twice, for creation_utc and last_access_utc.
  ok = ok && sqlite3_prepare_v2(db,
                                "INSERT INTO cookies (creation_utc, host_key, name, value, path, expires_utc, "
                                "is_secure, is_httponly, last_access_utc) VALUES (?1, ?2, ?3, ?4, '/', ?5, 0, 0, ?1)",
                                -1, &insert, nullptr) == SQLITE_OK;
  for (int i = 0; ok && i < kRows; ++i) {
    // Four cookies share each host: i = 9 gives host .site2.test and name c1, so (host_key, name,
    // path) stays unique as the table requires.
    const std::string host = std::string(".site").append(std::to_string(i / 4)).append(".test");
    const std::string name = std::string("c").append(std::to_string(i % 4));
    const std::string value = std::string("value-").append(std::to_string(i * 7919));
    sqlite3_reset(insert);
    // Creation and expiry times are fixed bases plus the row index, so each row has its own
    // creation time.
    sqlite3_bind_int64(insert, 1, 13200000000000000 + i);
    sqlite3_bind_text(insert, 2, host.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, value.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 5, 13400000000000000 + i);
    // A failed step sets ok to false and ends the loop; finalize and close still run, and the
    // COMMIT is skipped.
    ok = sqlite3_step(insert) == SQLITE_DONE;
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// The first line sqlite3 prints for `sql` run on `store`.
std::string sqliteFirstLine(const fs::path& work, const fs::path& store, const std::string& sql) {
  const fs::path output = work / "sqlite3.out";
  // runChild throws when sqlite3 cannot start or exits non-zero; the output file is truncated on
  // each call.
  bench::runChild({"sqlite3", store.string(), sql}, output);
  std::ifstream in(output);
  std::string line;
  std::getline(in, line);
  // A trailing carriage return is dropped so the line compares equal to "ok" or to the other
  // store's count.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int run(const fs::path& work) {
  // The store sits in a folder that is mapped as drive C below, so the browser layer reaches it as
  // C:\Cookies.
  const auto drive = work / "C";
  fs::create_directories(drive);
  const auto ours = drive / "Cookies";
  const auto reference = work / "reference";
  if (!writeStore(ours)) {
    std::fprintf(stderr, "cookie_removal_bench: cannot write the store\n");
    return 1;
  }
  // The reference copy is taken before the browser layer touches ours, so both stores start with
  // the same rows.
  fs::copy_file(ours, reference);

  platform::DriveMap drives;
  drives.map('C', drive);
  const platform::FileOps files(drives);
  const auto& shape = browsers::sqliteStoreShape(browsers::SqliteStoreKind::chromiumCookies);

  const auto start = Clock::now();
  std::size_t listed = 0;
  try {
    browsers::SqliteStore store(files, "C:\\Cookies");
    std::vector<browsers::TCacheItem> items;
    browsers::readSqliteStore(store, browsers::SqliteStoreKind::chromiumCookies, browsers::TargetTimeZone{}, items);
    listed = items.size();
    std::vector<std::int64_t> removed;
    for (const auto& item : items) {
      // Rows are picked by DatabaseID modulo kEvery, matching the rowid test in the sqlite3
      // command below; the final check compares the two stores' counts.
      if (item.DatabaseID % kEvery == 0) removed.push_back(item.DatabaseID);
    }
    store.deleteRows(shape.rowTable, shape.idColumn, removed);
    store.save();
  } catch (const browsers::StoreError& error) {
    std::fprintf(stderr, "cookie_removal_bench: %s\n", error.what());
    return 1;
  }
  // The time covers opening, reading, deleting and saving, but not writing the store.
  const auto oursTime = seconds(Clock::now() - start);

  // Only the child's wall time is used; its output goes to /dev/null.
  const auto referenceTime = seconds(
      bench::runChild({"sqlite3", reference.string(),
                       "BEGIN; DELETE FROM cookies WHERE rowid % " + std::to_string(kEvery) + " = 0; COMMIT;"})
          .wall);

  const auto count = [&](const fs::path& file) { return sqliteFirstLine(work, file, "SELECT count(*) FROM cookies"); };
  const auto integrity = sqliteFirstLine(work, ours, "PRAGMA integrity_check");
  std::printf("rows %d, listed %zu, removed %d\n", kRows, listed, kRows / kEvery);
  std::printf("browser layer (copy, read all, delete, write back): %.3f s, rows left %s, integrity %s\n", oursTime,
              count(ours).c_str(), integrity.c_str());
  std::printf("sqlite3 (delete in one transaction): %.3f s, rows left %s\n", referenceTime, count(reference).c_str());
  // A reference time of zero prints a ratio of 0 instead of dividing.
  std::printf("ratio browser layer / sqlite3: %.2f\n", referenceTime > 0 ? oursTime / referenceTime : 0.0);
  std::printf("peak resident memory: %.1f MiB\n", bench::peakRssMiB());
  // Sound only when the integrity check prints exactly "ok", both stores keep the same number of
  // rows, and every one of the kRows rows was listed.
  const bool sound = integrity == "ok" && count(ours) == count(reference) &&
                     listed == static_cast<std::size_t>(kRows);
  if (!sound) std::printf("the two stores differ or a step failed\n");
  return sound ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::runInWorkFolder(argc, argv, "cookie_removal_bench",
                                "Removes 10,000 of 100,000 cookies from a Chromium cookie store, beside sqlite3.",
                                run);
}
