/*
 * Builds the folders searched by TempDir and TempFile rules. A fixed Windows Temp entry comes
 * first. Each kFolderValues entry is then read at every location that registryRuleLocations gives
 * for its root name under the scan's scope, expanded for the target, and normalized by
 * usableFolder. Each folder carries the tag and label of the value that named it.
 */
#include "scan/temporary_folders.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/text_codec.h"
#include "platform/win_path.h"
#include "scan/directory_cache.h"

namespace kv::scan {
namespace {

// The root name goes to registryRuleLocations, which turns it into one location per hive or
// installation and view.
struct FolderValue {
  std::string_view root;  // rule root name: each user hive, or each installation
  std::string_view key;
  std::string_view value;
  std::string_view tag;
  std::string_view label;
};

constexpr std::string_view kMachineShellFolders = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::string_view kUserShellFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Folders appear in this table's order, after the Windows Temp entry, since every location of one
// entry is read before the next.
constexpr std::array<FolderValue, 6> kFolderValues = {{
    {"HKEY_LOCAL_MACHINE", "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\VolumeCaches\\Temporary files",
     "Folder", "<$DIR_TEMP>", "Temporary file (Volume cache)"},
    {"HKEY_LOCAL_MACHINE", kMachineShellFolders, "Common AppData", "<$DIR_COMMON_APPDATA>",
     "Application data file (global)"},
    {"HKEY_LOCAL_MACHINE", kMachineShellFolders, "Common Documents", "<$DIR_COMMON_DOCS>", "Document file (global)"},
    {"HKEY_LOCAL_MACHINE", "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir", "<$DIR_COMMON_FILES>",
     "Common file (global)"},
    {"HKEY_CURRENT_USER", kUserShellFolders, "AppData", "<$DIR_APPDATA>", "Application data file (user)"},
    {"HKEY_CURRENT_USER", kUserShellFolders, "Personal", "<$DIR_PERSONAL>", "Personal data file (user)"},
}};

// Duplicates are dropped only when both tag and path match. One path named by two different
// entries, such as AppData and Common AppData, is listed once under each tag.
void addFolder(std::vector<TemporaryFolder>& folders, std::string path, const FolderValue& source) {
  if (path.empty()) return;
  const bool known = std::any_of(folders.begin(), folders.end(), [&](const TemporaryFolder& folder) {
    return folder.tag == source.tag && platform::equalsNoCase(folder.path, path);
  });
  if (!known) folders.push_back({std::move(path), source.tag, source.label});
}

}  // namespace

// For example, "C:\Temp" gives "C:\Temp\". "C:\" is a drive root and gives "". Text that WinPath
// cannot parse also gives "".
std::string usableFolder(std::string_view value) {
  const auto path = platform::WinPath::parse(value);
  if (!path || path->isRoot()) return {};
  return withTrailingBackslash(path->str());
}

std::vector<TemporaryFolder> temporaryFolders(const ScanContext& scan) {
  const platform::Registry& registry = scan.target.registry();
  std::vector<TemporaryFolder> folders;
  // addFolder reads only the tag and label of this source, so the root, key and value fields stay
  // empty.
  addFolder(folders, usableFolder(scan.target.systemRoot() + "\\Temp"),
            {"", "", "", "<$DIR_TEMP>", "Temporary file (Windows)"});
  for (const FolderValue& source : kFolderValues)
    for (const RegistryLocation& at : registryRuleLocations(source.root, source.key, scan.scope, registry)) {
      // The location's view is passed on, so the same key is read separately in each view the
      // scope includes.
      const auto text = registry.stringValue(at.root, at.keyPath, source.value, at.view);
      if (text) addFolder(folders, usableFolder(scan.target.expand(*text)), source);
    }
  return folders;
}

}  // namespace kv::scan
