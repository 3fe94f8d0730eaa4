/*
 * Deletes a folder tree on the target's drives: a missing folder counts as already deleted, and a
 * path naming a plain file is refused with one not_a_directory failure before anything is removed.
 */
#include "fix/folder_deletion.h"

namespace kv::fix {

platform::TreeDeletion DeleteFolderTree(const platform::WindowsTarget& target, std::string_view folder) {
  const platform::FileOps files(target.drives());
  if (files.state(folder) == platform::PathState::Missing) return {};
  if (const auto info = files.info(folder);
      info && !(info.value().attributes & (platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_REPARSE_POINT))) {
    platform::TreeDeletion refused;
    refused.failures.push_back({"delete folder", std::string(folder), std::make_error_code(std::errc::not_a_directory), {}});
    return refused;
  }
  return files.deleteTree(folder);
}

}  // namespace kv::fix
