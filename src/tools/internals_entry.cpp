/*
 * Holds the fixed English texts and icon index of each internals category and the text forms of a
 * found entry: its registry key, its report lines and the exclusion match. The table is indexed by
 * the category's numeric value, which ties its row order to the enum.
 */
#include "tools/internals_entry.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace kv::tools {
namespace {

// One table row: the category's dialog texts and its list icon index.
struct CategoryRow {
  TDialogText text;
  int icon;
};

// Rows must stay in InternalsCategory order and number kInternalsCategoryCount, since a category
// is used directly as its row index.
const std::array<CategoryRow, kInternalsCategoryCount>& categoryRows() {
  static const std::array<CategoryRow, kInternalsCategoryCount> rows{{
      {{"An application is registered with Windows, but could not be found at the given location.",
        "Application:", "New path:", "No search started", "Wrong app path"},
       10},
      {{"A helpfile is registered with Windows, but could not be found at the given location.", "Helpfile:",
        "New path:", "No search started", "Missing helpfile"},
       9},
      {{"A link points to a file that cannot be found.", "Link:", "File:", "No search started", "Broken link"}, 15},
      {{"A program wants to be started at system start, but the link is invalid.", "Application:", "New path:",
        "No search started", "Startup file does not exist"},
       15},
      {{"A shared dynamic link library is registered with Windows, but could not be found at the given location.",
        "Library:", "New DLL:", "No search started", "Missing shared DLL"},
       12},
      {{"The uninstall information for an application is corrupted.", "Application:", "Uninstaller:",
        "No search started", "Wrong uninstall information"},
       11},
  }};
  return rows;
}

}  // namespace

const TDialogText& InternalsText(InternalsCategory category) {
  // at() throws std::out_of_range for a value outside the enum instead of reading past the table.
  return categoryRows().at(static_cast<std::size_t>(category)).text;
}

int InternalsIcon(InternalsCategory category) { return categoryRows().at(static_cast<std::size_t>(category)).icon; }

// Categories that are sub-keys return the full sub-key path; the value categories return the key
// that holds them.
std::string TSysInternalsSet::KeyOfEntry() const {
  switch (category) {
    case InternalsCategory::AppPath:
    case InternalsCategory::UninstallInfo: return keyPath + entryName;
    case InternalsCategory::BrokenLink: return {};
    case InternalsCategory::HelpFile:
    case InternalsCategory::RunFile:
    case InternalsCategory::SharedDll: break;
  }
  return keyPath;
}

std::vector<std::string> InternalsReportLines(const std::vector<TSysInternalsSet>& entries) {
  std::vector<std::string> lines;
  for (const TSysInternalsSet& entry : entries) {
    lines.push_back("Category: " + entry.Category());
    // The location joins the root's long name, the key path and the entry name with nothing
    // between, which relies on keyPath ending in a backslash.
    lines.push_back("Location: " + platform::rootLongName(entry.root) + entry.keyPath + entry.entryName);
    lines.push_back("Filename: " + entry.fileText);
    lines.push_back("    Data: " + entry.linkFile);
    lines.emplace_back();
  }
  return lines;
}

// An exclusion line must equal the whole "file text=caption" key apart from case; a partial match
// does not exclude.
bool IsExcludedEntry(const TSysInternalsSet& entry, const std::vector<std::string>& excluded) {
  const std::string key = entry.ExclusionKey();
  return std::any_of(excluded.begin(), excluded.end(),
                     [&](const std::string& line) { return platform::equalsNoCase(line, key); });
}

}  // namespace kv::tools
