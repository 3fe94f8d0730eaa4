// Where location placeholder values come from on the target: the names with
// their shell folder ids, the folders those ids stand for (read from the
// target's hives), and the registry records that fill or override values.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/windows_target.h"

namespace kv::rules {

inline constexpr int kNoFolderId = -1;

struct LocationPlaceholder {
  std::string_view token;
  int folderId;  // the shell's special-folder id, or kNoFolderId
};

// Every location placeholder, in table order (the order multi expansion
// looks for them).
std::span<const LocationPlaceholder> locationPlaceholders();

// The current path of special folder `folderId` on the target, as the shell
// would give it to a 32-bit program run by the target's current user:
// per-user folders from the user's "User Shell Folders" (expanded) then
// "Shell Folders", common ones from the machine's, the Windows and system
// folders from the system root. nullopt when the target does not say.
std::optional<std::string> specialFolderPath(const platform::WindowsTarget& target, int folderId);

// A registry source of a placeholder value.
struct TPathRegistryUpdaterRecord {
  std::string_view placeholder;
  platform::RegRoot rootKey;  // LocalMachine or CurrentUser
  std::string_view key;
  std::string_view valueName;
  bool perUser;    // read in the 32-bit pass only
  bool absolute;   // key below the installation prefix, else below its software key
  bool overrides;  // replaces a value already found, else fills a missing one
  std::string_view suffix;
  std::string_view cutMarker;  // only the text before it is used
};

// The 21 records, in the order they are applied.
std::span<const TPathRegistryUpdaterRecord> pathRegistryRecords();

// A string value; nullopt when it is missing, empty or unreadable (a damaged
// hive leaves the placeholder to its next source).
std::optional<std::string> readSourceText(const platform::Registry& registry, platform::RegRoot root,
                                          std::string_view key, std::string_view name,
                                          platform::RegView view = platform::RegView::Default);

}  // namespace kv::rules
