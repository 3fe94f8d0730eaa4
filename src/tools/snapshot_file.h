// Saved snapshots of an inspection list ("Snapshots\System startup.csv" in
// the data folder): one snapshot line per entry, kept to tell the entries
// that came since it was taken.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/system_log.h"

namespace kv::tools {

class SnapshotComparison {
 public:
  SnapshotComparison() = default;
  explicit SnapshotComparison(const std::vector<std::string>& oldLines) : old_(oldLines.begin(), oldLines.end()) {}

  // New: its snapshot line is not in the old snapshot.
  bool IsNew(const TSystemLogItem& item) const { return !old_.contains(SnapshotLine(item)); }

 private:
  std::set<std::string> old_;
};

// Writes the list's snapshot, one CR LF ended line per entry, creating the
// folder. Throws platform::FileWriteError naming the file when it cannot
// be written.
void SaveSnapshot(const TSystemLogCollection& list, const std::filesystem::path& file);

// What opening a tool compares with: the saved snapshot when the file is
// there; otherwise the current one is saved first and nothing counts as
// new. Throws (std::runtime_error, platform::FileWriteError) naming the
// file when it cannot be read or written.
SnapshotComparison OpenSnapshot(const TSystemLogCollection& list, const std::filesystem::path& file);

}  // namespace kv::tools
