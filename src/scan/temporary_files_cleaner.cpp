/*
 * Collects the temporary files a scan may delete. It starts from the Windows folder's Temp, then
 * adds the cleaner's "Folder" value from HKLM and from each mounted user hive. It keeps only
 * folders that exist as real directories on the host and lists every regular file below them.
 * deleteTemporaryFiles takes that host path list later and checks each file again, since the disk
 * may change between the two calls.
 */
#include "scan/temporary_files_cleaner.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "platform/text_codec.h"
#include "scan/temporary_folders.h"

namespace kv::scan {
namespace fs = std::filesystem;

namespace {

// Below HKLM and below each user's key; key names compare without case.
constexpr std::string_view kCleanerKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\VolumeCaches\\Temporary Files";

// An empty string is the unusable result of usableFolder and is dropped. Duplicates compare
// without case, so the same folder named by the system root and by the registry is kept once.
void addFolder(std::vector<std::string>& folders, const std::string& folder) {
  if (folder.empty()) return;
  const bool known = std::any_of(folders.begin(), folders.end(),
                                 [&](const std::string& other) { return platform::equalsNoCase(other, folder); });
  if (!known) folders.push_back(folder);
}

// Every regular file below `root`; links are neither entered nor listed, so
// nothing outside the folder can end up in the list.
void collectFiles(const fs::path& root, std::vector<fs::path>& files) {
  // The error_code overloads make a failing walk stop quietly, keeping the files collected so far.
  // Without follow_directory_symlink, the iterator does not descend into linked directories.
  std::error_code ec;
  fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && walk != end; walk.increment(ec)) {
    // symlink_status does not follow a link, so a link to a file is not a regular file and is not
    // listed.
    const fs::file_status status = walk->symlink_status(ec);
    if (ec) break;
    if (fs::is_regular_file(status)) files.push_back(walk->path());
  }
}

}  // namespace

TemporaryFiles findTemporaryFiles(const platform::WindowsTarget& target) {
  const platform::Registry& registry = target.registry();
  TemporaryFiles found;
  // A root or malformed path turns into "" here and is skipped by addFolder.
  addFolder(found.folders, usableFolder(target.systemRoot() + "\\Temp"));
  if (auto value = registry.stringValue(platform::RegRoot::LocalMachine, kCleanerKey, "Folder"))
    addFolder(found.folders, usableFolder(target.expand(*value)));
  for (const platform::UserProfile& user : target.profiles()) {
    // Only mounted hives can be read; the key is looked up under HKEY_USERS\<sid>.
    if (!user.hiveMounted) continue;
    const std::string key = user.sid + "\\" + std::string(kCleanerKey);
    if (auto value = registry.stringValue(platform::RegRoot::Users, key, "Folder"))
      addFolder(found.folders, usableFolder(target.expand(*value, user.sid)));
  }
  // Folders with no host path, or whose host path is not itself a directory (a link to one counts
  // as not), are dropped. The final list therefore holds only the folders that were walked, in the
  // order they were found.
  std::vector<std::string> existing;
  for (std::string& folder : found.folders) {
    const auto host = target.drives().existingHostPath(folder);
    std::error_code ec;
    if (!host || !fs::is_directory(fs::symlink_status(*host, ec))) continue;
    collectFiles(*host, found.files);
    existing.push_back(std::move(folder));
  }
  found.folders = std::move(existing);
  return found;
}

// The status is taken again because a listed file may have been replaced by a link or folder since
// the walk.
CleaningOutcome deleteTemporaryFiles(const std::vector<fs::path>& files) {
  CleaningOutcome outcome;
  for (const fs::path& file : files) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!ec && !fs::is_regular_file(status)) {
      outcome.kept.push_back(file.string() + ": no longer a plain file");
      continue;
    }
    if (!ec && fs::remove(file, ec)) {
      ++outcome.removed;
      continue;
    }
    // Two reasons reach this line. A failing status or remove leaves an error code whose message
    // is used. A remove that returns false without an error means the file was already absent,
    // which gives "already gone".
    outcome.kept.push_back(file.string() + ": " + (ec ? ec.message() : "already gone"));
  }
  return outcome;
}

}  // namespace kv::scan
