/*
 * Lists the entries of an ESE web-cache database. The file is read through FileOps, written to a
 * temporary working folder and opened there with libesedb. The Containers table maps container
 * numbers to names. Each table named Container_<n> then gives one entry per readable record, with
 * its URL, access and expiry times and file name. Listing stops at kMaxStoreItems entries, and a
 * fault reading the file or a table throws StoreError.
 */
#include "browsers/web_cache.h"

#include <libesedb.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "browsers/browser_types.h"
#include "browsers/sqlite_store.h"
#include "browsers/working_copy.h"

namespace kv::browsers {
namespace {

constexpr std::string_view kContainerTablePrefix = "Container_";

// libesedb's message, freed at once.
std::string take(libesedb_error_t* error) {
  if (!error) return "unknown fault";
  char text[512] = {};
  libesedb_error_sprint(error, text, sizeof text);
  libesedb_error_free(&error);
  std::string message(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '.')) message.pop_back();
  return message;
}

// An open database; closed (when it opened) and freed on every path.
struct Database {
  libesedb_file_t* file = nullptr;
  // Closing is only valid after a successful open, so it is tracked apart from the handle; the
  // destructor closes before it frees.
  bool open = false;
  Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() {
    if (open) libesedb_file_close(file, nullptr);
    if (file) libesedb_file_free(&file, nullptr);
  }
};
struct TableFree {
  void operator()(libesedb_table_t* table) const { libesedb_table_free(&table, nullptr); }
};
struct RecordFree {
  void operator()(libesedb_record_t* record) const { libesedb_record_free(&record, nullptr); }
};
using Table = std::unique_ptr<libesedb_table_t, TableFree>;
using Record = std::unique_ptr<libesedb_record_t, RecordFree>;

// Deletes the working copy however the listing ends.
struct WorkingFolder {
  std::filesystem::path path = makeWorkingFolder();
  ~WorkingFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path, ignored);
  }
};

// A text of `size` bytes with its terminator, as `get` fills it; nullopt
// when its size or the text could not be read.
std::optional<std::string> utf8Text(bool ok, std::size_t size,
                                    const std::function<bool(std::uint8_t*, std::size_t)>& get) {
  // Sizes include the terminator, so a size of 0 yields nothing; the text is cut at its first NUL,
  // so size 6 for "Hello" gives "Hello".
  if (!ok || size == 0) return std::nullopt;
  std::string text(size, '\0');
  if (!get(reinterpret_cast<std::uint8_t*>(text.data()), size)) return std::nullopt;
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return text;
}

std::string tableName(libesedb_table_t* table) {
  std::size_t size = 0;
  const bool sized = libesedb_table_get_utf8_name_size(table, &size, nullptr) == 1;
  return utf8Text(sized, size, [&](std::uint8_t* out, std::size_t n) {
           return libesedb_table_get_utf8_name(table, out, n, nullptr) == 1;
         }).value_or("");
}

// A record's values by column name; a value that cannot be read is absent.
class Row {
 public:
  explicit Row(libesedb_record_t* record) : record_(record) {
    int count = 0;
    if (libesedb_record_get_number_of_values(record, &count, nullptr) != 1) return;
    for (int i = 0; i < count; ++i) {
      std::size_t size = 0;
      const bool sized = libesedb_record_get_utf8_column_name_size(record, i, &size, nullptr) == 1;
      const auto name = utf8Text(sized, size, [&](std::uint8_t* out, std::size_t n) {
        return libesedb_record_get_utf8_column_name(record, i, out, n, nullptr) == 1;
      });
      // Columns whose names cannot be read are skipped; if two columns share a name, the later
      // index wins.
      if (name) columns_[*name] = i;
    }
  }

  std::string text(const std::string& column) const {
    const auto at = columns_.find(column);
    if (at == columns_.end()) return {};
    std::size_t size = 0;
    const bool sized = libesedb_record_get_value_utf8_string_size(record_, at->second, &size, nullptr) == 1;
    return utf8Text(sized, size, [&](std::uint8_t* out, std::size_t n) {
             return libesedb_record_get_value_utf8_string(record_, at->second, out, n, nullptr) == 1;
           }).value_or("");
  }

  std::optional<std::uint64_t> number(const std::string& column) const {
    const auto at = columns_.find(column);
    if (at == columns_.end()) return std::nullopt;
    std::uint32_t type = 0;
    if (libesedb_record_get_column_type(record_, at->second, &type, nullptr) != 1) return std::nullopt;
    // 32-bit values, signed or not, come back as their raw 32 bits widened. Date-time columns are
    // read as FILETIME ticks and everything else through the 64-bit getter; a failed read gives
    // nullopt.
    if (type == LIBESEDB_COLUMN_TYPE_INTEGER_32BIT_SIGNED || type == LIBESEDB_COLUMN_TYPE_INTEGER_32BIT_UNSIGNED) {
      std::uint32_t value = 0;
      if (libesedb_record_get_value_32bit(record_, at->second, &value, nullptr) != 1) return std::nullopt;
      return value;
    }
    std::uint64_t value = 0;
    const int got = type == LIBESEDB_COLUMN_TYPE_DATE_TIME
                        ? libesedb_record_get_value_filetime(record_, at->second, &value, nullptr)
                        : libesedb_record_get_value_64bit(record_, at->second, &value, nullptr);
    if (got != 1) return std::nullopt;
    return value;
  }

 private:
  libesedb_record_t* record_;
  std::map<std::string, int> columns_;
};

// Calls `each` with every record of the table that can be read.
template <typename Each>
void forEachRecord(libesedb_table_t* table, Each&& each) {
  int records = 0;
  if (libesedb_table_get_number_of_records(table, &records, nullptr) != 1) return;
  for (int i = 0; i < records; ++i) {
    libesedb_record_t* raw = nullptr;
    if (libesedb_table_get_record(table, i, &raw, nullptr) != 1) continue;
    // Each record is freed after its callback, so a Row must not outlive the call.
    const Record record(raw);
    each(Row(record.get()));
  }
}

}  // namespace

std::vector<WebCacheEntry> listWebCache(const platform::FileOps& files, std::string_view path) {
  const std::string where(path);
  const auto bytes = files.readFile(where);
  if (!bytes) throw StoreError(bytes.error().message());
  // libesedb opens by path, so the bytes are written to a private copy first.
  const WorkingFolder folder;
  const auto copy = folder.path / "store";
  writeWorkingFile(copy, bytes.value());

  libesedb_error_t* error = nullptr;
  // Declared after the folder so that it is destroyed first: the database is closed before its
  // folder is removed.
  Database database;
  if (libesedb_file_initialize(&database.file, &error) != 1 ||
      libesedb_file_open(database.file, copy.c_str(), LIBESEDB_OPEN_READ, &error) != 1) {
    throw StoreError("Cannot read " + where + ": " + take(error));
  }
  // Set only once both calls have succeeded, so the destructor never closes a file that did not
  // open.
  database.open = true;
  libesedb_file_t* const file = database.file;
  int tables = 0;
  if (libesedb_file_get_number_of_tables(file, &tables, &error) != 1) {
    throw StoreError("Cannot read " + where + ": " + take(error));
  }
  // Container numbers to names, from the catalog table of the cache.
  std::map<std::uint64_t, std::string> names;
  libesedb_table_t* catalog = nullptr;
  // 10 is the byte length of "Containers".
  if (libesedb_file_get_table_by_utf8_name(file, reinterpret_cast<const std::uint8_t*>("Containers"), 10,
                                           &catalog, nullptr) == 1) {
    const Table owned(catalog);
    forEachRecord(owned.get(), [&](const Row& row) {
      if (const auto id = row.number("ContainerId")) names[*id] = row.text("Name");
    });
  } else {
    // A database without this table is rejected outright rather than listed under table names.
    throw StoreError("Cannot read " + where + ": it has no table of cache containers");
  }

  std::vector<WebCacheEntry> entries;
  // The cap is tested here and in the record callback, because a single table may hold more than
  // the room left.
  for (int t = 0; t < tables && entries.size() < kMaxStoreItems; ++t) {
    libesedb_table_t* rawTable = nullptr;
    if (libesedb_file_get_table(file, t, &rawTable, &error) != 1) {
      // A table that cannot be read ends the whole listing, while an unreadable record is only
      // skipped.
      throw StoreError("Cannot read table " + std::to_string(t) + " of " + where + ": " + take(error));
    }
    const Table table(rawTable);
    const auto name = tableName(table.get());
    if (!name.starts_with(kContainerTablePrefix)) continue;
    std::uint64_t id = 0;
    try {
      // stoull throws when the suffix has no leading digits or is out of range, and such tables
      // are skipped; leading digits are parsed even when text follows.
      id = std::stoull(name.substr(kContainerTablePrefix.size()));
    } catch (const std::exception&) {
      continue;
    }
    // A number missing from the catalog falls back to the table's own name, such as "Container_7".
    const auto container = names.contains(id) ? names[id] : name;
    forEachRecord(table.get(), [&](const Row& row) {
      if (entries.size() >= kMaxStoreItems) return;
      WebCacheEntry entry;
      entry.container = container;
      entry.url = row.text("Url");
      // Times stay raw, FILETIME ticks for date columns, and are 0 when absent; no conversion
      // happens here.
      entry.accessed = row.number("AccessedTime").value_or(0);
      entry.expires = row.number("ExpiryTime").value_or(0);
      entry.fileName = row.text("Filename");
      entries.push_back(std::move(entry));
    });
  }
  return entries;
}

}  // namespace kv::browsers
