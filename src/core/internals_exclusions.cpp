/*
 * Filters and extends the internals check's exclusion list kept in the session. Filtering drops
 * entries the list already covers. Excluding appends the keys of new entries and writes the whole
 * list to its file in the data folder at once.
 */
#include "core/internals_exclusions.h"

#include <algorithm>

#include "core/data_folder.h"
#include "rules/exclusion_files.h"

namespace kv::core {

using rules::ExclusionFile;

// Takes the entries by value and erases the excluded ones in place, keeping the others in their
// order.
std::vector<tools::TSysInternalsSet> WithoutExcludedInternals(const Session& s,
                                                              std::vector<tools::TSysInternalsSet> entries) {
  const std::vector<std::string>& excluded = s.exclusions[ExclusionFile::SystemInternals];
  std::erase_if(entries, [&](const tools::TSysInternalsSet& entry) { return tools::IsExcludedEntry(entry, excluded); });
  return entries;
}

void ExcludeInternals(Session& s, const std::vector<tools::TSysInternalsSet>& entries) {
  std::vector<std::string>& excluded = s.exclusions[ExclusionFile::SystemInternals];
  for (const tools::TSysInternalsSet& entry : entries)
    if (!tools::IsExcludedEntry(entry, excluded)) excluded.push_back(entry.ExclusionKey());
  // The folder is made first because the save writes into it; the file is saved with the session's
  // product key.
  createPrivateFolder(s.folders.data / kExcludesFolder);
  rules::SaveExclusionFile(excluded, s.folders.data / kExcludesFolder /
                                         std::string(rules::exclusionFileName(ExclusionFile::SystemInternals)),
                           *s.productKey);
}

}  // namespace kv::core
