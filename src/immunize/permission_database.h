// The SQLite permission store of Mozilla browsers ("permissions.sqlite",
// table moz_hosts). Every host goes into its statement as a bound
// parameter, and a missing database is never created.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace kv::immunize {

inline constexpr int kPermissionAllow = 1;
inline constexpr int kPermissionDeny = 2;

struct PermissionRow {
  std::int64_t id = 0;
  std::string host;
  int permission = 0;
};

struct PermissionChange {
  enum Kind {
    addDeny,     // insert a deny row for the host
    makeDeny,    // turn row `id` into a deny row
    removeDeny,  // delete the host's deny rows of the type
  } kind = addDeny;
  std::string host;
  std::int64_t id = 0;
};

class PermissionDatabase {
 public:
  // Opens an existing database for writing. Throws std::runtime_error
  // naming the file when it is missing or no database with moz_hosts.
  explicit PermissionDatabase(const std::filesystem::path& file);
  ~PermissionDatabase();
  PermissionDatabase(const PermissionDatabase&) = delete;
  PermissionDatabase& operator=(const PermissionDatabase&) = delete;

  // The allow and deny rows of the type.
  std::vector<PermissionRow> Rows(std::string_view type) const;
  // All changes in one transaction, or none; throws std::runtime_error
  // naming the file and the failure.
  void Apply(std::string_view type, const std::vector<PermissionChange>& changes);

 private:
  [[noreturn]] void Fail(std::string_view what) const;

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
};

}  // namespace kv::immunize
