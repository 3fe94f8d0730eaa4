// The registry export of a backup archive, read and checked against the
// place its backup names before anything of it is applied: a key backup may
// hold that key and its subkeys, a value backup that one value of its key.
#pragma once

#include <string>
#include <vector>

#include "fix/backup_file.h"
#include "fix/zip_archive.h"
#include "platform/reg_text.h"

namespace kv::fix {

struct RegistryPlan {
  // Why the archive is refused; empty when the operations may be applied.
  std::string refusal;
  std::vector<platform::RegOperation> operations;
};

// The export entry is the one named by the bare name of the item's "File";
// its text is in `ansiCodePage` when it is the 8-bit form. The place is the
// item's Destination: a root key and a key path, the last name of which may
// be a value's name (with "=data" after it for a change of that value). Keys
// may carry one "Wow6432Node" the place does not show, since backups name
// keys where the 32-bit view finds them. A place that is a root key or a
// whole hive is refused.
RegistryPlan PlanRegistryImport(const ZipArchiveReader& zip, const std::string& archiveName, const TBackupFile& item,
                                unsigned ansiCodePage);

}  // namespace kv::fix
