// Writing the files, folders and streams of a backup archive back onto the
// target, by Windows path through the file layer. Each backup is planned and
// checked first, so that an archive with any entry that may not be written
// is refused before anything is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fix/backup_file.h"
#include "fix/zip_archive.h"
#include "platform/file_ops.h"
#include "platform/win_path.h"

namespace kv::fix {

enum class EntryKind { Folder, File, Stream };

struct PlannedEntry {
  const ZipEntryInfo* entry;
  platform::WinPath path;
  EntryKind kind;
};

// What restoring one file or folder backup writes.
struct EntryPlan {
  // Why the archive is refused; empty when the plan may be written.
  std::string refusal;
  std::optional<platform::WinPath> folder;  // the destination, created first
  std::vector<PlannedEntry> entries;
};

// A file backup: the entry named by the item's bare file name and its
// streams ("name:stream") into the folder Destination. A "File" that is a
// full path must name that same file.
EntryPlan PlanFileEntries(const ZipArchiveReader& zip, const std::string& archiveName, const TBackupFile& item,
                          const platform::FileOps& files);

// A folder backup: every entry holds its path below the drive root of
// Destination's drive; each must lie inside Destination (folder entries
// above it are passed over). The index entry stays in the archive.
EntryPlan PlanFolderEntries(const ZipArchiveReader& zip, const std::string& archiveName, const TBackupFile& item,
                            const platform::FileOps& files);

// Writes a plan that holds, with the entries' attributes and last-write
// times. A file that is there and differs from the one backed up appeared or
// changed after the fix: it is first renamed beside itself, with the suffix
// kNewerSuffix (and a number when that name is taken), and `notes` says so.
void WriteEntryPlan(const ZipArchiveReader& zip, const EntryPlan& plan, const platform::FileOps& files,
                    std::vector<std::string>& failures, std::vector<std::string>& notes);

inline constexpr std::string_view kNewerSuffix = ".newer-than-backup";

}  // namespace kv::fix
