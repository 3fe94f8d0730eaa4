// What a folder tree holds, to show that a run changed nothing it should not:
// every entry's kind, size, content digest and link text, by relative path.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kv::test {

using TreeSnapshot = std::map<std::string, std::string>;

// Links are recorded, never followed; special files are recorded by kind,
// never opened.
TreeSnapshot snapshotTree(const std::filesystem::path& root);
// One line per entry that was added, removed or changed; empty when equal.
std::vector<std::string> treeChanges(const TreeSnapshot& before, const TreeSnapshot& after);

}  // namespace kv::test
