/*
 * Collects files, folders and data in a pending list. Pack turns them into archive entries: file
 * contents with their streams, and folder entries. The format's virtual hooks receive these in the
 * order begin, entries, end. The ZIP packer writes through a ZipArchiveWriter. It calls close on
 * the writer each time about 64 MiB of entry data has been added, and once more at the end.
 */
#include "fix/archive_packer.h"

#include <chrono>
#include <optional>

#include "platform/win_path.h"

namespace kv::fix {
namespace {

using platform::WinPath;

// The ZIP writer holds what it has not written in memory; a large tree
// goes into the archive in parts of about this size.
constexpr std::uint64_t kZipPartSize = 64ull << 20;

std::int64_t unixTime(platform::FileTime time) {
  return std::chrono::duration_cast<std::chrono::seconds>(platform::systemFromFileTime(time).time_since_epoch())
      .count();
}

std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool isLink(const platform::FileInfo& info) {
  return (info.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// UNC paths and paths naming a stream are refused.
WinPath parsePath(const std::string& windowsPath) {
  const std::optional<WinPath> parsed = WinPath::parse(windowsPath);
  if (!parsed || parsed->isUnc() || !parsed->stream().empty())
    throw PackError("cannot pack \"" + windowsPath + "\": not a file or folder on a drive");
  return *parsed;
}

// A failed file operation becomes a PackError with the operation's message.
template <typename T>
T valueOf(platform::FileResult<T> result) {
  if (!result) throw PackError(result.error().message());
  return std::move(result).value();
}

}  // namespace

bool TCustomArchivePacker::SetPassword(std::string password) {
  password_ = std::move(password);
  return Encrypted();
}

// An empty name, no data and a zero time; Pack takes the file's name and time when it reads the
// file.
void TCustomArchivePacker::AddFile(std::string windowsPath) { pending_.push_back({std::move(windowsPath), {}, {}, 0}); }

void TCustomArchivePacker::AddData(std::string name, std::vector<std::uint8_t> data) {
  // A data entry's time is taken when it is added, not when it is packed.
  pending_.push_back({{}, std::move(name), std::move(data), now()});
}

void TCustomArchivePacker::Pack() {
  if (output_.empty()) throw PackError("No output filename specified!");
  // The list is emptied before packing, so it is empty even when Pack throws halfway.
  const std::vector<PendingItem> items = std::move(pending_);
  pending_.clear();
  beginArchive(output_, password_);
  for (const PendingItem& item : items) {
    if (item.windowsPath.empty()) {
      addEntry(item.name, item.data, item.modified, 0);
      continue;
    }
    const WinPath path = parsePath(item.windowsPath);
    const platform::FileInfo info = valueOf(files_.info(path.str()));
    // A link or junction that was added by name is skipped without an entry.
    if (isLink(info)) continue;
    std::string name;
    // Folder names on: every part of the path, joined by "/". Off: only the last part.
    for (const std::string& part : storeFolderNames_ ? path.names() : std::vector<std::string>{path.fileName()})
      name += (name.empty() ? "" : "/") + part;
    if (info.isDirectory())
      packFolder(path.str(), name, info, 0);
    else
      packFile(path.str(), name, info);
  }
  endArchive();
}

void TCustomArchivePacker::packFile(const std::string& path, const std::string& name, const platform::FileInfo& info) {
  std::vector<std::uint8_t> content;
  std::uint64_t total = 0;
  // Every chunk is counted, but content grows only while within kMaxZipEntrySize, so an oversized
  // file never sits whole in memory.
  const platform::FileStatus read = files_.readChunks(path, [&](std::span<const std::uint8_t> chunk) {
    total += chunk.size();
    if (total <= kMaxZipEntrySize) content.insert(content.end(), chunk.begin(), chunk.end());
  });
  if (!read) throw PackError(read.error().message());
  if (total > kMaxZipEntrySize) throw PackError("cannot pack " + path + ": larger than an archive entry may be");
  const std::int64_t modified = unixTime(info.lastWriteTime);
  addEntry(name, std::move(content), modified, info.attributes);
  // Each stream of the file becomes an entry "name:stream" with the file's time and attributes.
  for (const platform::StreamInfo& stream : valueOf(files_.listStreams(path))) {
    const std::string streamPath = path + ":" + stream.name;
    addEntry(name + ":" + stream.name, valueOf(files_.readStream(streamPath)), modified, info.attributes);
  }
}

void TCustomArchivePacker::packFolder(const std::string& path, const std::string& name,
                                      const platform::FileInfo& info, int depth) {
  if (depth > platform::kMaxTreeDepth) throw PackError("cannot pack " + path + ": folders nested too deep");
  // An empty name gets no folder entry.
  if (!name.empty()) addFolderEntry(name, unixTime(info.lastWriteTime), info.attributes);
  const WinPath folder = parsePath(path);
  for (const platform::FolderEntry& entry : valueOf(files_.list(path))) {
    if (isLink(entry.info)) continue;
    const std::optional<WinPath> child = folder.join(entry.name);
    // One unusable entry name fails the whole pack.
    if (!child || !child->stream().empty() || entry.name.find_first_of("\\/") != std::string::npos)
      throw PackError("cannot pack \"" + entry.name + "\" in " + path + ": not a Windows file name");
    const std::string childName = name.empty() ? entry.name : name + "/" + entry.name;
    // Without recurse, subfolders get neither an entry nor their files.
    if (!entry.info.isDirectory())
      packFile(child->str(), childName, entry.info);
    else if (recurse_)
      packFolder(child->str(), childName, entry.info, depth + 1);
  }
}

void TZipArchivePacker::beginArchive(const std::filesystem::path& archive, const std::string& password) {
  archive_ = archive;
  password_ = password;
  // Each archive gets its own writer.
  writer_ = std::make_unique<ZipArchiveWriter>(archive_, password_);
  pending_ = 0;
}

void TZipArchivePacker::addEntry(const std::string& name, std::vector<std::uint8_t> data, std::int64_t modified,
                                 std::uint32_t attributes) {
  pending_ += data.size();
  writer_->add(name, std::move(data), modified, attributes);
  // Once the data added reaches kZipPartSize, close is called on the writer and the count starts
  // again.
  if (pending_ >= kZipPartSize) {
    writer_->close();
    pending_ = 0;
  }
}

void TZipArchivePacker::addFolderEntry(const std::string& name, std::int64_t modified, std::uint32_t attributes) {
  writer_->addFolder(name, modified, attributes);
}

void TZipArchivePacker::endArchive() {
  writer_->close();
  writer_.reset();
}

}  // namespace kv::fix
