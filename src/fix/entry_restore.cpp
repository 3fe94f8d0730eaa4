/*
 * Plans and writes the restore of a file or folder backup archive onto the target. PlanFileEntries
 * and PlanFolderEntries map archive entries to Windows paths under the destination folder. Either
 * refuses the whole archive on a bad name, an entry outside the folder, a hive file or a reparse
 * point on the way, so nothing is written. WriteEntryPlan creates the destination and hands the
 * entries to EntryWriter. EntryWriter writes folders, files and streams in that order, then times
 * and attributes. It records each failure or note and goes on with the rest.
 */
#include "fix/entry_restore.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "fix/backup_index.h"
#include "platform/hive_names.h"
#include "platform/text_codec.h"
#include "platform/win_path.h"

namespace kv::fix {
namespace {

using platform::WinPath;

// Names tried for a file kept aside before the restore gives up on it.
constexpr int kMaxNewerNames = 100;

// The folder flag of the entry decides first; otherwise a path with a stream part is a stream.
EntryKind kindOf(const ZipEntryInfo& entry, const WinPath& path) {
  if (entry.isFolder()) return EntryKind::Folder;
  return path.stream().empty() ? EntryKind::File : EntryKind::Stream;
}

// A view into `data`, valid only while that vector lives unchanged.
std::string_view asText(const std::vector<std::uint8_t>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// Whether `path` is `folder` or lies below it.
bool liesIn(WinPath path, const WinPath& folder) {
  // The stream is dropped, so "C:\a\f:s" lies in C:\a like its file does.
  path = path.withoutStream();
  // Another drive, or fewer names than the folder, can never lie inside it.
  if (path.drive() != folder.drive() || path.names().size() < folder.names().size()) return false;
  while (path.names().size() > folder.names().size()) path = path.parent();
  // E.g. path C:\a\b\c and folder C:\a: parents are taken down to C:\a, which equals the folder.
  return path == folder;
}

// The destination, when it is a folder on one of the target's drives.
std::optional<WinPath> destinationFolder(const TBackupFile& item, const platform::FileOps& files) {
  std::optional<WinPath> folder = WinPath::parse(item.Destination);
  // A UNC path or a stream is not a folder on a drive.
  if (!folder || folder->isUnc() || !folder->stream().empty()) return std::nullopt;
  // The drive root is looked up through the target's file layer, so a drive the target lacks
  // refuses the backup.
  if (files.state(std::string(1, folder->drive()) + ":\\") != platform::PathState::Exists) return std::nullopt;
  return folder;
}

// A plan with a refusal has no folder and no entries, so it must never be passed to
// WriteEntryPlan.
EntryPlan refused(const std::string& archiveName, const std::string& why) {
  return {"restoring " + archiveName + ": " + why + "; nothing restored", std::nullopt, {}};
}

EntryPlan noDestination(const std::string& archiveName, const TBackupFile& item) {
  return refused(archiveName, "the destination \"" + item.Destination + "\" is no folder on a drive");
}

// Folders first, then files, then their streams; attributes and times last,
// so that writing into a folder or a read-only attribute cannot undo or
// block another write. Folders get theirs deepest first.
class EntryWriter {
 public:
  EntryWriter(const ZipArchiveReader& zip, const platform::FileOps& files, std::vector<std::string>& failures,
              std::vector<std::string>& notes)
      : zip_(zip), files_(files), failures_(failures), notes_(notes) {}

  // The stable sort orders by the enum (Folder, File, Stream) and keeps archive order within each
  // kind.
  void write(std::vector<PlannedEntry> plan) {
    std::stable_sort(plan.begin(), plan.end(),
                     [](const PlannedEntry& a, const PlannedEntry& b) { return a.kind < b.kind; });
    for (const PlannedEntry& p : plan) {
      if (p.kind == EntryKind::Folder) {
        check(files_.createFolders(p.path.str()));
      } else if (p.kind == EntryKind::File) {
        // A file needs its parent folder. It is written only when its entry could be read and
        // keepNewerAside cleared the way.
        if (check(files_.createFolders(p.path.parent().str())))
          if (const auto data = read(*p.entry); data && keepNewerAside(p.path, *data))
            check(files_.replaceFile(p.path.str(), asText(*data)));
      } else if (const auto data = read(*p.entry)) {
        // Streams are written without the keep-aside check their files get.
        check(files_.writeStream(p.path.str(), *data));
      }
    }
    // Now files come before folders and deeper folders before their parents, so a folder's times
    // and attributes are set last. Streams sort first here but are skipped.
    std::stable_sort(plan.begin(), plan.end(), [](const PlannedEntry& a, const PlannedEntry& b) {
      if (a.kind != b.kind) return a.kind > b.kind;
      return a.path.names().size() > b.path.names().size();
    });
    for (const PlannedEntry& p : plan)
      if (p.kind != EntryKind::Stream) setTimesAndAttributes(p);
  }

 private:
  // Records the failure message and reports success, so callers can chain steps on it.
  bool check(const platform::FileStatus& status) {
    if (!status) failures_.push_back(status.error().message());
    return status.ok();
  }

  // Only ZipError is caught and recorded; any other exception leaves the writer.
  std::optional<std::vector<std::uint8_t>> read(const ZipEntryInfo& entry) {
    try {
      return zip_.read(entry.name);
    } catch (const ZipError& e) {
      failures_.push_back(e.what());
      return std::nullopt;
    }
  }

  // False when a file that differs from `data` is there and could not be
  // moved out of the way: then it is not overwritten.
  bool keepNewerAside(const WinPath& path, const std::vector<std::uint8_t>& data) {
    const std::string file = path.str();
    const auto info = files_.info(file);
    // A missing path, or a directory in the file's place, has nothing to keep aside.
    if (!info || info.value().isDirectory()) return true;
    // Equal size and equal bytes mean the file is as backed up, so it is simply rewritten.
    if (info.value().size == data.size()) {
      const auto present = files_.readFile(file);
      if (present && present.value() == data) return true;
    }
    for (int n = 1; n <= kMaxNewerNames; ++n) {
      // Names tried: file + kNewerSuffix, then the same with ".2" up to ".100".
      const std::string aside = file + std::string(kNewerSuffix) + (n == 1 ? "" : "." + std::to_string(n));
      // Only a name whose state is Missing is used; any other state tries the next number.
      if (files_.state(aside) != platform::PathState::Missing) continue;
      // When the move fails, the changed file stays and is not overwritten.
      if (!check(files_.move(file, aside))) return false;
      notes_.push_back(file + " had changed since the backup; it is kept as " + aside);
      return true;
    }
    failures_.push_back(file + " had changed since the backup and no free name was left to keep it aside");
    return false;
  }

  void setTimesAndAttributes(const PlannedEntry& p) {
    platform::FileTimes times;
    // The last-write time comes from the entry's modified time.
    times.lastWrite = platform::fileTimeFromUnix(p.entry->modified, 0);
    check(files_.setTimes(p.path.str(), times));
    // Only the bits in kSettableFileAttributes are set, and nothing is set when none remain.
    const std::uint32_t attributes = p.entry->dosAttributes & platform::kSettableFileAttributes;
    if (attributes != 0) check(files_.setAttributes(p.path.str(), attributes));
  }

  const ZipArchiveReader& zip_;
  const platform::FileOps& files_;
  std::vector<std::string>& failures_;
  std::vector<std::string>& notes_;
};

// A symlink on the target (planted by whatever infected the disk) would
// lead writes out of the target's tree, even onto the host; any link on the
// way to a restored path refuses the archive.
std::optional<std::string> linkOnTheWay(const platform::FileOps& files, const WinPath& folder,
                                        const std::vector<PlannedEntry>& plan) {
  // Shared by all walks, so each ancestor is inspected once. Meeting a path already seen ends a
  // walk, since its ancestors were seen with it.
  std::set<std::string> checked;
  auto walk = [&](WinPath path) -> std::optional<std::string> {
    // Walks from the path, stream dropped, up to but not including its drive root.
    for (path = path.withoutStream(); !path.isRoot(); path = path.parent()) {
      const std::string text = path.str();
      if (!checked.insert(text).second) break;
      const auto info = files.info(text);
      // A path whose info cannot be read, such as one not yet there, does not count as a link.
      if (info && (info.value().attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) != 0) return text;
    }
    return std::nullopt;
  };
  // The destination is walked first, then every planned entry.
  if (auto link = walk(folder)) return link;
  for (const PlannedEntry& p : plan)
    if (auto link = walk(p.path)) return link;
  return std::nullopt;
}

// The last checks of every plan: a restore never writes over a registry
// hive (hivex holds it, and a planted one would replace the registry), nor
// through a link.
EntryPlan checked(const std::string& archiveName, const WinPath& folder, std::vector<PlannedEntry> plan,
                  const platform::FileOps& files) {
  // Every entry is checked, streams included, by the path without its stream.
  for (const PlannedEntry& p : plan)
    if (platform::isHiveFilePath(p.path))
      return refused(archiveName, "the entry \"" + p.entry->name + "\" would overwrite the registry hive " +
                                      p.path.withoutStream().str());
  if (const auto link = linkOnTheWay(files, folder, plan))
    return refused(archiveName, *link + " is a link on the target");
  // An empty refusal marks the plan as writable.
  return {{}, folder, std::move(plan)};
}

// Rejects empty, ".", ".." and any name with a drive, stream or path separator.
bool isPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of(":/\\") == std::string_view::npos;
}

}  // namespace

EntryPlan PlanFileEntries(const ZipArchiveReader& zip, const std::string& archiveName, const TBackupFile& item,
                          const platform::FileOps& files) {
  // The item's display name is the bare file name the archive entry must carry.
  const std::string name = item.DisplayName();
  if (!isPlainName(name)) return refused(archiveName, "\"" + item.Filename + "\" names no file");
  const std::optional<WinPath> folder = destinationFolder(item, files);
  if (!folder) return noDestination(archiveName, item);
  // join refuses names that are no valid Windows file names.
  const std::optional<WinPath> file = folder->join(name);
  if (!file) return refused(archiveName, "\"" + name + "\" is no Windows file name");
  // The system tools write the file's full path; it must be the file the
  // destination names, or the backup names two places.
  if (item.Filename.find('\\') != std::string::npos) {
    // E.g. Filename "C:\Data\a.txt" with destination C:\Data and name a.txt passes; C:\Other\a.txt
    // is refused.
    const std::optional<WinPath> named = WinPath::parse(item.Filename);
    if (!named || !(*named == *file))
      return refused(archiveName, "the file \"" + item.Filename + "\" does not lie in the destination " + folder->str());
  }

  std::vector<PlannedEntry> plan;
  // E.g. name "a.txt" gives prefix "a.txt:", so "a.txt:s1" is a stream of that file.
  const std::string streamPrefix = name + ":";
  for (const ZipEntryInfo& entry : zip.entries()) {
    // Matched case-insensitively; every matching entry is planned.
    if (platform::equalsNoCase(entry.name, name)) {
      plan.push_back({&entry, *file, EntryKind::File});
    } else if (entry.name.size() > streamPrefix.size() &&
               platform::equalsNoCase(std::string_view(entry.name).substr(0, streamPrefix.size()), streamPrefix)) {
      // The entry name already holds "name:stream", so it is joined to the folder as it is.
      const std::optional<WinPath> stream = folder->join(entry.name);
      if (!stream) return refused(archiveName, "the entry \"" + entry.name + "\" is no stream name");
      plan.push_back({&entry, *stream, EntryKind::Stream});
    }
  }
  // Streams alone are refused: the file itself must be in the archive.
  if (std::none_of(plan.begin(), plan.end(), [](const PlannedEntry& p) { return p.kind == EntryKind::File; }))
    return refused(archiveName, "the archive holds no entry \"" + name + "\"");
  return checked(archiveName, *folder, std::move(plan), files);
}

EntryPlan PlanFolderEntries(const ZipArchiveReader& zip, const std::string& archiveName, const TBackupFile& item,
                            const platform::FileOps& files) {
  const std::optional<WinPath> folder = destinationFolder(item, files);
  if (!folder) return noDestination(archiveName, item);
  // Folder archives store paths relative to the drive root, so entries are joined to it.
  const std::optional<WinPath> root = WinPath::parse(std::string(1, folder->drive()) + ":\\");

  std::vector<PlannedEntry> plan;
  for (const ZipEntryInfo& entry : zip.entries()) {
    // The recovery index belongs to the archive and is never written out.
    if (platform::equalsNoCase(entry.name, kRecoveryIndexName)) continue;
    std::string relative = entry.name;
    // Folder entries end with "/"; e.g. "Users/Bob/" becomes "Users\Bob".
    if (entry.isFolder()) relative.pop_back();
    std::replace(relative.begin(), relative.end(), '/', '\\');
    // A root that did not parse makes every entry refused.
    const std::optional<WinPath> path = root ? root->join(relative) : std::nullopt;
    if (!path) return refused(archiveName, "the entry \"" + entry.name + "\" is no Windows path");
    // E.g. destination C:\Users\Bob: "Users/Bob/x.txt" is planned and "Users/" is passed over as a
    // folder above it. "Users/y.txt" is refused.
    if (liesIn(*path, *folder)) {
      plan.push_back({&entry, *path, kindOf(entry, *path)});
    } else if (!(entry.isFolder() && liesIn(*folder, *path))) {
      return refused(archiveName, "the entry \"" + entry.name + "\" lies outside " + folder->str());
    }
  }
  return checked(archiveName, *folder, std::move(plan), files);
}

void WriteEntryPlan(const ZipArchiveReader& zip, const EntryPlan& plan, const platform::FileOps& files,
                    std::vector<std::string>& failures, std::vector<std::string>& notes) {
  // The destination is created even for a plan with no entries; if that fails, no entry is
  // written.
  if (const platform::FileStatus created = files.createFolders(plan.folder->str()); !created)
    failures.push_back(created.error().message());
  else
    EntryWriter(zip, files, failures, notes).write(plan.entries);
}

}  // namespace kv::fix
