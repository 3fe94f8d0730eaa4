/*
 * Reads and writes the download-folder list as value names under one configuration key. Syncing
 * compares the wanted list with the stored names without regard to case. Each missing name is
 * written in the user scope with the integer 1, and each name no longer wanted is deleted there.
 */
#include "core/download_folders.h"

#include <algorithm>

#include "rules/ansi_case.h"

namespace kv::core {
namespace {

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::ranges::any_of(names, [&](const std::string& n) { return rules::equalsAnsiNoCase(n, name); });
}

}  // namespace

std::vector<std::string> readDownloadFolders(const config::TVELConfigManager& config) {
  std::vector<std::string> folders = config.ValueNames(kDownloadFoldersKey);
  std::erase_if(folders, [](const std::string& name) { return name.empty(); });
  return folders;
}

void syncDownloadFolders(config::TVELConfigManager& config, const std::vector<std::string>& folders) {
  // The stored names are read once, before any write, so names added by the first loop are never
  // deleted by the second. Example: stored {A, B} and folders {b, C}: C is written, A is deleted,
  // and B stays because it matches "b".
  const std::vector<std::string> stored = config.ValueNames(kDownloadFoldersKey);
  for (const std::string& folder : folders)
    if (!listed(stored, folder)) config.WriteInteger(kDownloadFoldersKey, folder, config::ConfigScope::User, 1);
  for (const std::string& name : stored)
    if (!listed(folders, name)) config.DeleteValue(kDownloadFoldersKey, name, config::ConfigScope::User);
}

}  // namespace kv::core
