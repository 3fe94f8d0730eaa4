/*
 * Records every entry under a root as a one-line description, keyed by its path relative to the
 * root. It also compares two such records into readable added, removed and changed lines. describe
 * picks the description by the entry's own type without following links, so a changed link target
 * or changed file content shows up as a changed description.
 */
#include "support/tree_snapshot.h"

#include <fstream>
#include <functional>

namespace kv::test {
namespace fs = std::filesystem;

namespace {

std::string describe(const fs::directory_entry& entry) {
  std::error_code ec;
  // symlink_status examines the link itself rather than what it points to.
  const auto status = entry.symlink_status(ec);
  switch (status.type()) {
    case fs::file_type::symlink:
      return "link to " + fs::read_symlink(entry.path(), ec).string();
    case fs::file_type::directory:
      return "folder";
    case fs::file_type::regular: {
      // Read in one go: trees may hold the program's large executables.
      std::ifstream in(entry.path(), std::ios::binary);
      const auto size = entry.file_size(ec);
      // A size that cannot be read gives an empty buffer; gcount then trims the string to the
      // bytes actually read.
      std::string content(ec ? 0 : size, '\0');
      in.read(content.data(), static_cast<std::streamsize>(content.size()));
      content.resize(static_cast<std::size_t>(in.gcount()));
      // std::hash is only guaranteed stable within one run of the program, which suffices for
      // before-and-after snapshots taken in the same test.
      return "file of " + std::to_string(content.size()) + " bytes, digest " +
             std::to_string(std::hash<std::string>{}(content));
    }
    default:
      return "special file";
  }
}

}  // namespace

TreeSnapshot snapshotTree(const fs::path& root) {
  TreeSnapshot out;
  std::error_code ec;
  // Folders that deny access are skipped. Any other iteration error ends the walk, and what was
  // gathered so far is returned.
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    out[fs::relative(it->path(), root).string()] = describe(*it);
  return out;
}

std::vector<std::string> treeChanges(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::vector<std::string> out;
  // Paths absent from after are removed and differing descriptions are changed. The second loop
  // adds paths found only in after, so removed and changed lines come first, then added ones, each
  // group in path order.
  for (const auto& [path, what] : before) {
    const auto now = after.find(path);
    if (now == after.end())
      out.push_back("removed " + path);
    else if (now->second != what)
      out.push_back("changed " + path + ": " + what + " -> " + now->second);
  }
  for (const auto& [path, what] : after)
    if (!before.count(path)) out.push_back("added " + path + " (" + what + ")");
  return out;
}

}  // namespace kv::test
