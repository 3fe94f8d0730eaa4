#include "platform/shell_link.h"

namespace kv::platform {

std::optional<ShellLink> readShellLinkFile(const FileOps& files, std::string_view winPath) {
  const auto bytes = files.readFile(winPath, kMaxShellLinkSize);
  if (!bytes) return std::nullopt;
  return parseShellLink(bytes.value());
}

FileStatus writeShellLinkFile(const FileOps& files, std::string_view winPath, const ShellLink& link) {
  const std::vector<std::uint8_t> bytes = writeShellLink(link);
  return files.replaceFile(winPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kv::platform
