// What the file kinds keep for one scan: the folder and stream listings, the
// temporary folders, the download rules and folders for the download pass,
// and the moves MoveFile rules ask for. Made at the start of a scan and
// dropped with it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "scan/directory_cache.h"
#include "scan/fix_types.h"
#include "scan/stream_cache.h"
#include "scan/temporary_folders.h"

namespace kv::scan {

// A DownloadFile rule, recorded for the download pass.
struct TDownloadFileEntry {
  std::string Filename;       // name pattern, wildcard default
  std::string AdvParameters;  // size entries and advanced parameters
  std::string Product;
  std::string RuleID;
  std::string fileset;  // the rule file's name without folder and extension
  TTarvexMainType mainType = mtTarvex;
};

struct DownloadFolder {
  std::string path;  // with a trailing backslash
  bool recursive = false;
};

// A file a MoveFile rule wants elsewhere; the fix moves it, never over an
// existing file.
struct PendingMove {
  std::string source;
  std::string destination;

  bool operator==(const PendingMove&) const = default;
};

struct FileScanState {
  explicit FileScanState(const platform::DriveMap& drives) : files(drives) {}
  FileScanState(const FileScanState&) = delete;
  FileScanState& operator=(const FileScanState&) = delete;

  platform::FileOps files;
  DirectoryCache directories{files};
  StreamCache streams{directories};
  // Read from the registry on first use.
  const std::vector<TemporaryFolder>& temporaryFoldersOf(const ScanContext& scan) {
    if (!temporaryFolderList) temporaryFolderList = temporaryFolders(scan);
    return *temporaryFolderList;
  }
  std::optional<std::vector<TemporaryFolder>> temporaryFolderList;

  std::vector<TDownloadFileEntry> downloadFiles;
  std::vector<DownloadFolder> downloadFolders;  // added by DownloadDir rules
  std::vector<PendingMove> pendingMoves;
};

}  // namespace kv::scan
