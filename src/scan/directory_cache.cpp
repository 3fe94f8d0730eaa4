/*
 * Keeps one listing per folded folder path, filled on first use from listKinds, with folded-name
 * indexes over its files and enterable subfolders. File sizes the listing did not supply are read
 * later in one batch per call and stored back. A folder that fails to list is cached as empty.
 */
#include "scan/directory_cache.h"

#include "platform/text_codec.h"

namespace kv::scan {

std::string withTrailingBackslash(std::string_view folder) {
  while (folder.ends_with('\\')) folder.remove_suffix(1);
  return std::string(folder) + "\\";
}

FolderListing& DirectoryCache::listed(std::string_view folder) {
  const std::string path = withTrailingBackslash(folder);
  std::string key = platform::foldCase(path);
  // Keyed by folded path, so "C:\Win" and "c:\WIN\" share one listing.
  if (const auto found = listings_.find(key); found != listings_.end()) return found->second;
  FolderListing& listing = listings_[std::move(key)];
  auto entries = files_.listKinds(path);
  // The empty listing stays cached, so a folder that failed once reads as empty for the rest of
  // this cache.
  if (!entries) return listing;
  platform::FolderKinds kinds = std::move(entries).value();
  listing.folder = std::move(kinds.folder);
  for (platform::ListedEntry& entry : kinds.entries) {
    if (!entry.folder) {
      // emplace keeps the index of the first file among names that fold alike.
      listing.fileByFolded.emplace(platform::foldCase(entry.name), listing.files.size());
      listing.files.push_back({std::move(entry.name), entry.size});
    } else if (!entry.link) {
      listing.subfolderByFolded.emplace(platform::foldCase(entry.name), listing.subfolders.size());
      listing.subfolders.push_back(std::move(entry.name));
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

std::optional<std::size_t> DirectoryCache::file(std::string_view folder, std::string_view name) {
  const FolderListing& found = listing(folder);
  const auto hit = found.fileByFolded.find(platform::foldCase(name));
  if (hit == found.fileByFolded.end()) return std::nullopt;
  return hit->second;
}

std::vector<FoundFile> DirectoryCache::found(std::string_view folder, const std::vector<std::size_t>& indices) {
  const std::string path = withTrailingBackslash(folder);
  FolderListing& listing = listed(path);
  std::vector<CachedFile>& files = listing.files;
  std::vector<std::string> unread;
  std::vector<std::size_t> unreadIndices;
  for (const std::size_t index : indices) {
    // Files whose size is already known, or already marked gone, are not read again; only the rest
    // go into the batch. Each index must lie within `files`.
    if (files[index].size || files[index].gone) continue;
    unread.push_back(files[index].name);
    unreadIndices.push_back(index);
  }
  if (!unread.empty()) {
    const auto sizes = files_.fileSizes(listing.folder, unread);
    for (std::size_t i = 0; i < unreadIndices.size(); ++i) {
      CachedFile& file = files[unreadIndices[i]];
      // When the batch call fails, every unread file is marked gone and left out.
      file.size = sizes ? sizes.value()[i] : std::nullopt;
      file.gone = !file.size;
    }
  }
  std::vector<FoundFile> out;
  out.reserve(indices.size());
  for (const std::size_t index : indices)
    if (files[index].size) out.push_back({path, files[index].name, *files[index].size});
  return out;
}

}  // namespace kv::scan
