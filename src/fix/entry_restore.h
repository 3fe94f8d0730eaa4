// Writing the files, folders and streams of a backup archive back onto the
// target, by Windows path through the file layer. The archive is checked
// first: when any entry would land outside the backup's destination, nothing
// is written.
#pragma once

#include <string>

#include "fix/backup_file.h"
#include "fix/recovery_outcome.h"
#include "fix/zip_archive.h"
#include "platform/file_ops.h"

namespace kv::fix {

// A file backup: the entry named by the item's bare file name and its
// streams ("name:stream") into the folder Destination, with their
// attributes and last-write times.
RecoveryOutcome RestoreFileEntries(const ZipArchiveReader& zip, const std::string& archiveName,
                                   const TBackupFile& item, const platform::FileOps& files);

// A folder backup: every entry holds its path below the drive root of
// Destination's drive; each must lie inside Destination (folder entries
// above it are passed over). The index entry stays in the archive.
RecoveryOutcome RestoreFolderEntries(const ZipArchiveReader& zip, const std::string& archiveName,
                                     const TBackupFile& item, const platform::FileOps& files);

}  // namespace kv::fix
