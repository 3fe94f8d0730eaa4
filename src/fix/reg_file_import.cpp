/*
 * Turns registry export text into operations and applies them with platform::importOperations.
 * ImportRegFile reads the host file first, then hands the bytes to ImportRegText.
 */
#include "fix/reg_file_import.h"

#include <stdexcept>
#include <system_error>

#include "platform/host_files.h"
#include "platform/reg_text.h"

namespace kv::fix {

platform::ImportResult ImportRegText(const std::vector<std::uint8_t>& text, platform::Registry& registry,
                                     unsigned ansiCodePage) {
  std::vector<platform::RegOperation> operations;
  try {
    operations = platform::parseRegText(text, ansiCodePage);
  } catch (const platform::RegTextError& e) {
    // A parse error stops the work before any operation runs, so a text that does not read changes
    // nothing.
    return {0, {e.what()}};
  }
  return platform::importOperations(registry, operations);
}

platform::ImportResult ImportRegFile(const std::filesystem::path& file, platform::Registry& registry,
                                     unsigned ansiCodePage) {
  std::error_code ec;
  // A file that does not exist gives an empty result. If the existence check itself errors, the
  // code goes on to the read, which then reports the failure.
  if (!std::filesystem::exists(file, ec) && !ec) return {};
  std::vector<std::uint8_t> text;
  try {
    text = platform::host::readWholeFileBytes(file);
  } catch (const std::runtime_error& e) {
    // A failed read counts as nothing applied, with one failure text.
    return {0, {e.what()}};
  }
  return ImportRegText(text, registry, ansiCodePage);
}

}  // namespace kv::fix
