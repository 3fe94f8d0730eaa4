#include "scan/target_ini_file.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/host_files.h"
#include "platform/text_codec.h"
#include "rules/text_lines.h"

namespace kv::scan {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUtf16Mark = "\xFF\xFE";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string decoded(std::string_view bytes, unsigned codePage) {
  if (bytes.starts_with(kUtf16Mark)) {
    bytes.remove_prefix(kUtf16Mark.size());
    return platform::utf16LeBytesToUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  if (bytes.starts_with(kUtf8Mark)) return std::string(bytes.substr(kUtf8Mark.size()));
  return platform::ansiToUtf8(bytes, codePage);
}

[[noreturn]] void cannotRead(std::string_view windowsPath, const std::string& why) {
  throw std::runtime_error("cannot read " + std::string(windowsPath) + ": " + why);
}

}  // namespace

std::optional<std::vector<rules::IniSection>> readTargetIniFile(const platform::WindowsTarget& target,
                                                                std::string_view windowsPath) {
  const auto hostPath = target.drives().existingHostPath(windowsPath);
  if (!hostPath) return std::nullopt;
  std::error_code error;
  const fs::file_status status = fs::status(*hostPath, error);
  if (error) cannotRead(windowsPath, error.message());
  if (!fs::is_regular_file(status)) return std::nullopt;
  const auto size = fs::file_size(*hostPath, error);
  if (error) cannotRead(windowsPath, error.message());
  if (size > kMaxTargetIniSize) cannotRead(windowsPath, "larger than " + std::to_string(kMaxTargetIniSize) + " bytes");
  const std::string bytes = platform::host::readWholeFile(*hostPath);
  return rules::parseIniSections(rules::splitTextLines(decoded(bytes, target.ansiCodePage())));
}

}  // namespace kv::scan
