/*
 * Lists the alternate data streams of a folder's files and of the folder itself, and caches them
 * under the case-folded folder path. The first call for a folder fills the list from the directory
 * cache's file listing, and later calls return it unchanged.
 */
#include "scan/stream_cache.h"

#include <optional>

#include "platform/text_codec.h"
#include "platform/win_path.h"

namespace kv::scan {
namespace {

void addStreams(const platform::FileOps& files, std::string_view carrierFolder, std::string_view carrierName,
                std::vector<CachedStream>& out) {
  auto streams = files.listStreams(std::string(carrierFolder) + std::string(carrierName));
  if (!streams) return;
  for (const platform::StreamInfo& stream : streams.value())
    out.push_back({std::string(carrierFolder), std::string(carrierName), ":" + stream.name + ":$DATA", stream.size});
}

}  // namespace

const std::vector<CachedStream>& StreamCache::streams(std::string_view folder) {
  const std::string path = withTrailingBackslash(folder);
  std::string key = platform::foldCase(path);
  if (const auto found = streams_.find(key); found != streams_.end()) return found->second;
  // The entry is created before it is filled, so a folder without streams caches an empty list and
  // is not listed again; std::map keeps the reference valid as other folders are added.
  std::vector<CachedStream>& streams = streams_[std::move(key)];
  for (const CachedFile& file : directories_.listing(path).files)
    addStreams(directories_.files(), path, file.name, streams);
  // The folder's own streams, named from its parent; a drive root has none
  // the way Windows names streams.
  const std::optional<platform::WinPath> self = platform::WinPath::parse(path);
  if (self && !self->isRoot())
    addStreams(directories_.files(), withTrailingBackslash(self->parent().str()), self->fileName(), streams);
  return streams;
}

}  // namespace kv::scan
