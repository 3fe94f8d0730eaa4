/*
 * Turns a folder picked on the host into the target's Windows path and adds it to the
 * download-folder list without duplicates. downloadFolderOf asks the drive map, retrying once on
 * the resolved path. addDownloadFolder then compares the result with the list without regard to
 * case.
 */
#include "core/download_folder_choice.h"

#include <algorithm>
#include <system_error>

#include "rules/ansi_case.h"

namespace kv::core {

std::optional<std::string> downloadFolderOf(const platform::DriveMap& drives, const std::filesystem::path& hostFolder) {
  auto windowsPath = drives.hostToWindows(hostFolder);
  if (!windowsPath) {
    std::error_code ec;
    // weakly_canonical resolves links and "." or ".." in the part of the path that exists, so a
    // folder reached through a link can still map to a drive. Any error leaves windowsPath empty.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(hostFolder, ec);
    if (!ec) windowsPath = drives.hostToWindows(resolved);
  }
  if (!windowsPath) return std::nullopt;
  std::string text = windowsPath->str();
  // A path that already ends in "\" is left as it is, so the slash is never doubled.
  if (!text.ends_with('\\')) text += '\\';
  return text;
}

bool addDownloadFolder(std::vector<std::string>& folders, const std::string& folder) {
  const bool listed = std::any_of(folders.begin(), folders.end(),
                                  [&](const std::string& other) { return rules::equalsAnsiNoCase(other, folder); });
  if (!listed) folders.push_back(folder);
  return !listed;
}

}  // namespace kv::core
