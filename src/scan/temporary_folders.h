// The folders TempDir and TempFile rules look in: the Windows folder's
// "Temp\", the disk cleaner's temporary folder, the common application data,
// documents and common files folders of each installation, and each user's
// application data and personal folders, read from the registry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scan/scan_context.h"

namespace kv::scan {

struct TemporaryFolder {
  std::string path;        // with a trailing backslash
  std::string_view tag;    // usage tag of a TempDir hit
  std::string_view label;  // usage text of a TempFile hit
};

// Each folder once (views and users naming the same one give it once). A
// value that is empty, unreadable or a bare drive root names no folder.
std::vector<TemporaryFolder> temporaryFolders(const ScanContext& scan);

// The folder a registry value names, with a trailing backslash; empty when
// it is empty, malformed or a bare drive root.
std::string usableFolder(std::string_view value);

}  // namespace kv::scan
