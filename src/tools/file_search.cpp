/*
 * Walks a folder tree depth-first with an explicit stack of (folder, depth) pairs rather than
 * recursion. It collects files whose name matches without regard to case. Entries marked as links
 * are skipped, and folders deeper than platform::kMaxTreeDepth are not pushed.
 */
#include "tools/file_search.h"

#include <algorithm>
#include <utility>

#include "platform/text_codec.h"

namespace kv::tools {

std::vector<std::string> FindFilesNamed(const platform::FileOps& ops, std::string_view folder, std::string_view name,
                                        const std::function<void(const std::string&)>& visit) {
  std::vector<std::string> found;
  std::string start(folder);
  while (start.ends_with('\\')) start.pop_back();
  std::vector<std::pair<std::string, int>> pending{{start, 0}};  // folder, depth
  while (!pending.empty()) {
    auto [path, depth] = std::move(pending.back());
    pending.pop_back();
    if (visit) visit(path);
    const auto listing = ops.listKinds(path + "\\");
    // A folder that cannot be listed is skipped, but visit has already been told of it.
    if (!listing) continue;
    std::vector<std::string> folders;
    for (const platform::ListedEntry& entry : listing.value().entries) {
      if (entry.link) continue;
      if (entry.folder) {
        // A subfolder is pushed only while its depth stays below kMaxTreeDepth, so the start
        // folder is depth 0 and the deepest walked is kMaxTreeDepth - 1.
        if (depth + 1 < platform::kMaxTreeDepth) folders.push_back(path + "\\" + entry.name);
      } else if (platform::equalsNoCase(entry.name, name)) {
        found.push_back(path + "\\" + entry.name);
      }
    }
    // Last pushed is walked first: reversed, the folders go in name order.
    std::sort(folders.begin(), folders.end(), std::greater<>());
    for (std::string& sub : folders) pending.emplace_back(std::move(sub), depth + 1);
  }
  return found;
}

}  // namespace kv::tools
