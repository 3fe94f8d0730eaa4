// Choosing the data folder at start: "--data" first, then "Portable.ini" in
// the program folder, then the first usable default. The folder is created
// private to the account: it holds settings that name programs to start and
// backups that are restored later, so no other local user may change them.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/core_error.h"

namespace kv::core {

// A folder that was asked for (by "--data" or "Portable.ini") and cannot be
// used; says which and why.
class DataFolderError : public CoreError {
 public:
  using CoreError::CoreError;
};

struct DataFolders {
  std::filesystem::path data;
  // Where the scan's logs go: the program folder for a portable
  // installation unless "Portable.ini" says otherwise.
  std::filesystem::path logs;
  bool portable = false;
};

inline constexpr const char* kStatisticsFile = "Statistics.ini";

// `defaults` are tried in order when neither "--data" nor "Portable.ini"
// names a folder; when none is usable the program folder is taken. A
// relative "DataPath" counts from the program folder.
DataFolders chooseDataFolder(const std::filesystem::path& programFolder,
                             const std::optional<std::filesystem::path>& dataOption,
                             const std::vector<std::filesystem::path>& defaults);

// The host's default candidates: the user's data folder, then one below the
// temporary folder.
std::vector<std::filesystem::path> defaultDataCandidates();

// Creates `folder` and its missing parents with access for the owner only,
// takes group and other access away from `folder` itself, and makes sure
// "Statistics.ini" in it can be opened for reading and writing. Throws
// DataFolderError.
void preparePrivateFolder(const std::filesystem::path& folder);

// One folder below the data folder, created with access for the owner only.
// False when it is missing and cannot be created.
bool createPrivateFolder(const std::filesystem::path& folder);

}  // namespace kv::core
