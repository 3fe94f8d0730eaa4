#include "scan/directory_cache.h"

#include "platform/text_codec.h"

namespace kv::scan {

std::string withTrailingBackslash(std::string_view folder) {
  while (folder.ends_with('\\')) folder.remove_suffix(1);
  return std::string(folder) + "\\";
}

const FolderListing& DirectoryCache::listing(std::string_view folder) {
  const std::string path = withTrailingBackslash(folder);
  std::string key = platform::foldCase(path);
  if (const auto found = listings_.find(key); found != listings_.end()) return found->second;
  FolderListing& listing = listings_[std::move(key)];
  auto entries = files_.list(path);
  if (!entries) return listing;
  for (const platform::FolderEntry& entry : entries.value()) {
    if (!entry.info.isDirectory()) {
      listing.fileByFolded.emplace(platform::foldCase(entry.name), listing.files.size());
      listing.files.push_back({entry.name, entry.info.size});
    } else if ((entry.info.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      listing.subfolderByFolded.emplace(platform::foldCase(entry.name), listing.subfolders.size());
      listing.subfolders.push_back(entry.name);
    }
  }
  return listing;
}

std::optional<std::string> DirectoryCache::subfolder(std::string_view folder, std::string_view name) {
  const FolderListing& found = listing(folder);
  const auto hit = found.subfolderByFolded.find(platform::foldCase(name));
  if (hit == found.subfolderByFolded.end()) return std::nullopt;
  return found.subfolders[hit->second];
}

const CachedFile* DirectoryCache::file(std::string_view folder, std::string_view name) {
  const FolderListing& found = listing(folder);
  const auto hit = found.fileByFolded.find(platform::foldCase(name));
  return hit == found.fileByFolded.end() ? nullptr : &found.files[hit->second];
}

}  // namespace kv::scan
