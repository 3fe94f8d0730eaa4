/*
 * Writes a list's snapshot lines to a file and reads them back into a SnapshotComparison.
 * OpenSnapshot saves the current list when the file is missing, so on first opening the list is
 * compared with itself and no entry counts as new.
 */
#include "tools/snapshot_file.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/durable_file.h"

namespace kv::tools {
namespace fs = std::filesystem;

void SaveSnapshot(const TSystemLogCollection& list, const fs::path& file) {
  std::string text;
  // Every line ends in CR LF, the last one too.
  for (const std::string& line : list.SnapshotLines()) text += line + "\r\n";
  platform::DurableWriteOptions options;
  options.createFolders = true;
  platform::writeFileDurably(file, text, options);
}

SnapshotComparison OpenSnapshot(const TSystemLogCollection& list, const fs::path& file) {
  std::error_code ec;
  // The error_code form returns false instead of throwing, so a file whose existence cannot be
  // checked is treated as missing and saved over.
  if (!fs::exists(file, ec)) {
    SaveSnapshot(list, file);
    return SnapshotComparison(list.SnapshotLines());
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Dropping the CR of each CR LF lets read lines match the text of SnapshotLines; files with
    // bare LF ends read the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  // bad() signals a read error; reaching the end of the file only ends the loop.
  if (in.bad()) throw std::runtime_error("cannot read " + file.string());
  return SnapshotComparison(lines);
}

}  // namespace kv::tools
