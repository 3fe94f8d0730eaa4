/*
 * Derives archive names from a product name and picks the first one that no file in the backup
 * folder already uses.
 */
#include "fix/archive_names.h"

#include <set>

#include "platform/text_codec.h"

namespace kv::fix {

std::string ArchiveFileName(std::string_view product) {
  std::string name;
  for (char c : product) {
    // Only ASCII letters are kept; digits, spaces and other characters are dropped.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) name += c;
  }
  return name + ".zip";
}

std::filesystem::path FirstFreeArchive(const std::filesystem::path& folder, std::string_view product) {
  std::set<std::string> taken;
  std::error_code ec;
  // A folder that cannot be listed, or a listing error, stops the loop with the names gathered so
  // far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    taken.insert(platform::foldCase(it->path().filename().string()));
  const std::string first = ArchiveFileName(product);
  const std::string stem = first.substr(0, first.size() - 4);
  std::string name = first;
  // At most one name per file present is taken, so this ends.
  for (std::size_t n = 1; taken.count(platform::foldCase(name)) != 0; ++n) name = stem + std::to_string(n) + ".zip";
  return folder / name;
}

}  // namespace kv::fix
