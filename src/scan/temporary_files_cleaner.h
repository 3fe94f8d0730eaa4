// The temporary files a scan may offer to delete first: every file below the
// Windows folder's "Temp\" and the disk cleaner's temporary folder, read from
// the machine and from each user's hive of the target (never the host's own
// temporary folder).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/windows_target.h"

namespace kv::scan {

struct TemporaryFiles {
  std::vector<std::string> folders;          // Windows paths, trailing backslash, each once
  std::vector<std::filesystem::path> files;  // host paths of every file below them
};

// Folders that are missing, drive roots, links or reached through a link are
// left out; a walk never enters a link or junction, and lists no link.
TemporaryFiles findTemporaryFiles(const platform::WindowsTarget& target);

struct CleaningOutcome {
  std::size_t removed = 0;
  // "<file>: <reason>" for each file that stayed (in use, read-only folder,
  // turned into a link or folder since it was listed).
  std::vector<std::string> kept;
};

// Deletes the listed files one by one; one that cannot be deleted is skipped.
CleaningOutcome deleteTemporaryFiles(const std::vector<std::filesystem::path>& files);

}  // namespace kv::scan
