/*
 * Makes the file-properties reader the reports use, opening files through the target's drive map
 * on each call.
 */
#include "scan/report_file_properties.h"

#include <string>

#include "platform/file_ops.h"
#include "platform/file_time.h"
#include "rules/advanced_check.h"

namespace kv::scan {

FilePropertiesReader targetFileProperties(const platform::DriveMap& drives) {
  return [&drives](std::string_view path) {
    const platform::FileOps files(drives);
    ReportFileProperties properties{0, std::string(kUnreadableFileMd5), std::nullopt};
    const auto info = files.info(path);
    // A missing path or a folder keeps all three defaults.
    if (!info || info.value().isDirectory()) return properties;
    properties.lastWrite = platform::systemFromFileTime(info.value().lastWriteTime);
    // Size and digest are set together, only when the MD5 can be read; such a file otherwise keeps
    // its date but has size 0. The size keeps only its low 32 bits.
    if (const auto md5 = rules::fileMd5(files, path)) {
      properties.size = static_cast<std::uint32_t>(info.value().size);
      properties.md5 = *md5;
    }
    return properties;
  };
}

}  // namespace kv::scan
