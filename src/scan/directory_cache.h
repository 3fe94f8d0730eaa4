// The folder listings of one scan: each folder of the target is listed once,
// however many rules name it, so a scan sees each folder as it was when a
// rule first looked. Names are compared without regard to case.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_ops.h"

namespace kv::scan {

struct CachedFile {
  std::string name;
  std::optional<std::uint64_t> size;  // read with the listing or when first asked for
  bool gone = false;                  // no longer there when its size was asked for
};

struct FolderListing {
  platform::ListedFolder folder;
  std::vector<CachedFile> files;
  // Subfolders a walk may enter: links and junctions are left out, so no
  // walk leaves the folder tree it started in.
  std::vector<std::string> subfolders;
  // Exact names are looked up, not compared one by one: by folded name, the
  // first of equal names.
  std::unordered_map<std::string, std::size_t> fileByFolded;
  std::unordered_map<std::string, std::size_t> subfolderByFolded;
};

struct FoundFile {
  std::string folder;  // with a trailing backslash
  std::string name;
  std::uint64_t size = 0;

  std::string path() const { return folder + name; }
};

// `folder` with exactly one backslash at its end: "C:\Windows\", "C:\".
std::string withTrailingBackslash(std::string_view folder);

class DirectoryCache {
 public:
  explicit DirectoryCache(const platform::FileOps& files) : files_(files) {}

  // Empty when the folder is missing or cannot be listed.
  const FolderListing& listing(std::string_view folder) { return listed(folder); }
  // The stored name of the subfolder `name` (compared without regard to
  // case); nullopt when there is none a walk may enter.
  std::optional<std::string> subfolder(std::string_view folder, std::string_view name);
  // Where the file `name` (compared without regard to case) is in the
  // listing of `folder`.
  std::optional<std::size_t> file(std::string_view folder, std::string_view name);
  // The listed files `indices` of `folder` with their sizes, read now in one
  // call for those the listing did not read; a file gone since the listing
  // is left out.
  std::vector<FoundFile> found(std::string_view folder, const std::vector<std::size_t>& indices);

  const platform::FileOps& files() const { return files_; }

 private:
  FolderListing& listed(std::string_view folder);

  const platform::FileOps& files_;
  std::map<std::string, FolderListing, std::less<>> listings_;  // by folded folder path
};

}  // namespace kv::scan
