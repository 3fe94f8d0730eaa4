// Whether files exist, for a check that asks about many files in few
// folders: each folder is listed once and its names kept, so a file costs a
// lookup instead of a walk down its path. Paths the listing cannot answer
// plainly (streams, "." and "..", names Windows would trim, names that
// differ only in case) are asked of the target's files one by one.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "tools/target_files.h"

namespace kv::tools {

class ListedFiles {
 public:
  explicit ListedFiles(const TargetFiles& files) : files_(files) {}

  // As TargetFiles::fileState: Exists only for a file, Unknown where this
  // run cannot look.
  platform::PathState fileState(std::string_view winPath);

 private:
  enum class Kind { File, Folder, Ambiguous };
  struct Folder {
    platform::PathState state = platform::PathState::Unknown;  // Exists when listed
    std::map<std::string, Kind> names;                         // by folded name
  };
  const Folder& folder(const std::string& path);

  const TargetFiles& files_;
  std::map<std::string, Folder> folders_;  // by folded path
};

}  // namespace kv::tools
