/*
 * Reads a program's version from the fixed file information in the first version resource of its
 * PE image.
 */
#include "browsers/file_version.h"

#include <algorithm>

#include "rules/pe_image.h"
#include "rules/pe_version.h"

namespace kv::browsers {

std::string fileVersionText(const platform::FileOps& files, std::string_view path) {
  const auto bytes = files.readFile(path, kMaxVersionedFileSize);
  if (!bytes) return {};
  const auto image = rules::PeImage::parse(bytes.value());
  if (!image) return {};
  const auto& resources = image->resources();
  const auto it = std::find_if(resources.begin(), resources.end(),
                               [](const rules::PeResource& r) { return r.type.id == rules::kRtVersion; });
  if (it == resources.end()) return {};
  const auto version = rules::parseVersionResource(image->resourceData(*it));
  if (!version || !version->fixed) return {};
  const auto& fixed = *version->fixed;
  // Each 32-bit half holds two 16-bit parts, high word first: 0x00030006 and 0x001C10EF give
  // "3.6.28.4335".
  return std::to_string(fixed.fileVersionMs >> 16) + "." + std::to_string(fixed.fileVersionMs & 0xFFFF) + "." +
         std::to_string(fixed.fileVersionLs >> 16) + "." + std::to_string(fixed.fileVersionLs & 0xFFFF);
}

}  // namespace kv::browsers
