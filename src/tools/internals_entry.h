// What the internals check finds: registry entries and desktop shortcuts
// that name files which are no longer there, one category per place, with
// the texts the list and the repair dialog show for each.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reg_types.h"

namespace kv::tools {

enum class InternalsCategory { AppPath, HelpFile, BrokenLink, RunFile, SharedDll, UninstallInfo };
inline constexpr int kInternalsCategoryCount = 6;

// The five texts of a category: what the dialog explains, its two field
// labels, the search line before a search, and the caption the list shows.
struct TDialogText {
  std::string information;
  std::string field1;
  std::string field2;
  std::string search;
  std::string caption;
};

// The English texts of a category.
const TDialogText& InternalsText(InternalsCategory category);
// The list's icon index of a category.
int InternalsIcon(InternalsCategory category);

// One entry the check found.
struct TSysInternalsSet {
  InternalsCategory category = InternalsCategory::AppPath;
  platform::RegRoot root = platform::RegRoot::LocalMachine;
  std::string keyPath;    // "\Software\...\App Paths\", with the trailing backslash
  std::string entryName;  // the sub-key or value the entry is
  std::string fileText;   // the missing file as the entry names it
  std::string linkFile;   // broken links: the shortcut file
  platform::RegView view = platform::RegView::View32;
  // Why the last repair or deletion did not go through; empty when none
  // failed. An entry with a failure stays in the list.
  std::string failure;

  std::string Category() const { return InternalsText(category).caption; }
  // How the exclusion list names the entry: file text=caption.
  std::string ExclusionKey() const { return fileText + "=" + Category(); }
  // The key the entry is, or holds its value: key path + entry name for
  // keys, the key path for values (broken links: none).
  std::string KeyOfEntry() const;
};

// Five lines per entry, in order: its category, where it is, the file it
// names, the shortcut file, an empty line.
std::vector<std::string> InternalsReportLines(const std::vector<TSysInternalsSet>& entries);

// Whether `entry` is named in the exclusion list `excluded` (file text=caption
// lines, compared without regard to case).
bool IsExcludedEntry(const TSysInternalsSet& entry, const std::vector<std::string>& excluded);

}  // namespace kv::tools
