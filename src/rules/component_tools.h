// TTVXToolsLibrary: the tools component ("kelvra.dll"), loaded once at start
// from the program folder. Every export may be missing; each call below
// gives the program's own answer then.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"
#include "rules/component_library.h"
#include "rules/placeholder_tables.h"

namespace kv::rules {

class TTVXToolsLibrary : public ComponentLibrary {
 public:
  // Loads the library and calls its PreparePathSolvePE(0).
  explicit TTVXToolsLibrary(const std::filesystem::path& programFolder);

  // Hands the component the location placeholder tables (its
  // "SetLocationTables" export) and keeps them for the program's own
  // expansion. Call on the main thread before any scan; false when the
  // component is missing or did not take them.
  bool SetLocationTables(const PlaceholderTables& tables);

  // Hands the component the drive map its file exports resolve Windows paths
  // over ("SetDriveMap"). False when the component is missing or did not
  // take it.
  bool SetDriveMap(const platform::DriveMap& drives);

  // Single expansion; the core's own expansion without the export.
  std::string SolveEnv(std::string_view text) const;
  // Multi expansion, one text per line of the answer; nullopt without the
  // export (NTFile then finds nothing).
  std::optional<std::vector<std::string>> SolveEnvMulti(std::string_view text) const;
  // Whether `text` contains `pattern`; a case-sensitive substring test
  // without the export.
  bool CompareFilenames(std::string_view text, std::string_view pattern) const;
  // Scan (apply false): the provider entry is damaged; fix (apply true): it
  // was repaired. False without the export.
  bool CheckWinsockAndClean(std::string_view provider, std::string_view file, int flag, bool apply) const;
  // Deletes the target's file (or "file:stream") named by its Windows path;
  // true when it is gone. nullopt without the export: the caller uses its
  // own deletion.
  std::optional<bool> MyDeleteFile(std::string_view path) const;
  // Overwrites the file `passes` times and deletes it; false without the
  // export.
  bool ShredFile(int passes, std::string_view path) const;
  void RASInstalled() const;
  // Whether the user chose to ignore further warnings; nullopt when the
  // check is skipped for want of the export.
  std::optional<bool> CompatibilityCheckEx(std::string_view warning) const;

 private:
  PlaceholderTables tables_;
};

}  // namespace kv::rules
