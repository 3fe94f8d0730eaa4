// Reading the index "tvRecovery.ini" that a backup archive carries: every
// backup it describes, one section each.
#pragma once

#include <string>
#include <vector>

#include "fix/backup_file.h"
#include "fix/zip_archive.h"

namespace kv::fix {

// The backups of the index, in section order, each with BFile
// `archiveName`. Throws ZipError saying why when the archive holds no index,
// an index above the INI size limit, or one that describes no backup, and
// when the index cannot be read.
std::vector<TBackupFile> ReadArchiveIndex(const ZipArchiveReader& zip, const std::string& archiveName);

}  // namespace kv::fix
