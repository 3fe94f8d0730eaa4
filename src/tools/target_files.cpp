/*
 * Answers file questions about the target through ops_: whether a file exists, its size, an MD5
 * cached per case-folded path, and a zlib CRC-32. A missing file gives 0, kEmptyMd5 or an empty
 * CRC, while a read failure gives "N/A".
 */
#include "tools/target_files.h"

#include <zlib.h>

#include <cstdio>

#include "platform/text_codec.h"
#include "rules/advanced_check.h"

namespace kv::tools {

// An empty path is Missing without asking ops_. An existing path whose info cannot be read is
// Unknown, and a directory counts as Missing.
platform::PathState TargetFiles::fileState(std::string_view winPath) const {
  if (winPath.empty()) return platform::PathState::Missing;
  const platform::PathState state = ops_.state(winPath);
  if (state != platform::PathState::Exists) return state;
  const auto info = ops_.info(winPath);
  if (!info) return platform::PathState::Unknown;
  return info.value().isDirectory() ? platform::PathState::Missing : platform::PathState::Exists;
}

std::uint64_t TargetFiles::size(std::string_view winPath) const {
  if (!fileExists(winPath)) return 0;
  const auto info = ops_.info(winPath);
  return info ? info.value().size : 0;
}

std::string TargetFiles::md5(std::string_view winPath) {
  if (!fileExists(winPath)) return std::string(kEmptyMd5);
  // Case folding lets "C:\\A.EXE" and "c:\\a.exe" share one entry. An "N/A" result is cached too,
  // so a failed read is not retried.
  const std::string key = platform::foldCase(winPath);
  if (const auto known = digests_.find(key); known != digests_.end()) return known->second;
  const auto digest = rules::fileMd5(ops_, winPath);
  std::string text = digest ? *digest : std::string("N/A");
  digests_.emplace(key, text);
  return text;
}

std::string TargetFiles::crc32(std::string_view winPath) const {
  if (!fileExists(winPath)) return {};
  // The chunks are fed in order, and the result prints as eight uppercase hex digits such as
  // "0000ABCD", with nine bytes leaving room for the terminator.
  uLong crc = ::crc32(0L, Z_NULL, 0);
  const auto status = ops_.readChunks(winPath, [&](std::span<const std::uint8_t> chunk) {
    crc = ::crc32_z(crc, chunk.data(), chunk.size());
  });
  if (!status) return "N/A";
  char text[9];
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(crc & 0xFFFFFFFFu));
  return text;
}

}  // namespace kv::tools
