/*
 * Connects the shell link codec to FileOps: reading loads at most kMaxShellLinkSize bytes and
 * parses them, and writing builds every byte of the link before replaceFile is called.
 */
#include "platform/shell_link.h"

namespace kv::platform {

std::optional<ShellLink> readShellLinkFile(const FileOps& files, std::string_view winPath, unsigned ansiCodePage) {
  const auto bytes = files.readFile(winPath, kMaxShellLinkSize);
  if (!bytes) return std::nullopt;
  return parseShellLink(bytes.value(), ansiCodePage);
}

FileStatus writeShellLinkFile(const FileOps& files, std::string_view winPath, const ShellLink& link,
                              unsigned ansiCodePage) {
  // A std::length_error from writeShellLink escapes here, before the file is touched.
  const std::vector<std::uint8_t> bytes = writeShellLink(link, ansiCodePage);
  return files.replaceFile(winPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kv::platform
