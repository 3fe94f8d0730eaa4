// The alternate data streams of one scan: for each folder asked for, the
// streams of every file in it (not in subfolders) and of the folder itself,
// listed once per scan.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scan/directory_cache.h"

namespace kv::scan {

// The carrier is the file or folder a stream belongs to.
struct CachedStream {
  std::string carrierFolder;  // the folder holding the carrier, with a trailing backslash
  std::string carrierName;    // the file's (or the folder's) own name
  std::string name;           // written ":name:$DATA"
  std::uint64_t size = 0;

  std::string carrierPath() const { return carrierFolder + carrierName; }
};

class StreamCache {
 public:
  explicit StreamCache(DirectoryCache& directories) : directories_(directories) {}

  const std::vector<CachedStream>& streams(std::string_view folder);

 private:
  DirectoryCache& directories_;
  std::map<std::string, std::vector<CachedStream>, std::less<>> streams_;  // by folded folder path
};

}  // namespace kv::scan
