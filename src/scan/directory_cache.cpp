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
    if (!entry.info.isDirectory())
      listing.files.push_back({entry.name, entry.info.size});
    else if ((entry.info.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) == 0)
      listing.subfolders.push_back(entry.name);
  }
  return listing;
}

std::optional<std::string> DirectoryCache::subfolder(std::string_view folder, std::string_view name) {
  for (const std::string& sub : listing(folder).subfolders)
    if (platform::equalsNoCase(sub, name)) return sub;
  return std::nullopt;
}

const CachedFile* DirectoryCache::file(std::string_view folder, std::string_view name) {
  for (const CachedFile& file : listing(folder).files)
    if (platform::equalsNoCase(file.name, name)) return &file;
  return nullptr;
}

}  // namespace kv::scan
