/*
 * Reads one INI file from the target's drives and parses it into sections for the INI rules. The
 * raw bytes come through FileOps with a size cap. They are decoded to UTF-8 by their byte order
 * mark, or else by the target's ANSI code page, then split into lines and parsed. Errors that name
 * no file give nullopt, and every other read error throws ScanError carrying the path.
 */
#include "scan/target_ini_file.h"

#include <string>
#include <system_error>

#include "platform/file_ops.h"
#include "platform/text_codec.h"
#include "rules/text_lines.h"
#include "scan/scan_error.h"

namespace kv::scan {
namespace {

// Only the little-endian UTF-16 mark is recognized; text starting with neither mark is decoded as
// ANSI.
constexpr std::string_view kUtf16Mark = "\xFF\xFE";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The mark is stripped before conversion, so it never reaches the first line. For example,
// "\xEF\xBB\xBF[a]" becomes "[a]".
std::string decoded(std::string_view bytes, unsigned codePage) {
  if (bytes.starts_with(kUtf16Mark)) {
    bytes.remove_prefix(kUtf16Mark.size());
    return platform::utf16LeBytesToUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  if (bytes.starts_with(kUtf8Mark)) return std::string(bytes.substr(kUtf8Mark.size()));
  return platform::ansiToUtf8(bytes, codePage);
}

// What names no file of the target; every other error is the file's.
bool namesNoFile(const std::error_code& code) {
  // These errors mean the path names nothing on the target, so the caller gets nullopt. Any other
  // error, such as a denied read or a file over the size cap, throws instead.
  return code == std::errc::no_such_file_or_directory || code == std::errc::no_such_device ||
         code == std::errc::invalid_argument || code == std::errc::is_a_directory;
}

}  // namespace

std::optional<std::vector<rules::IniSection>> readTargetIniFile(const platform::WindowsTarget& target,
                                                                std::string_view windowsPath) {
  const platform::FileOps files(target.drives());
  const auto bytes = files.readFile(windowsPath, kMaxTargetIniSize);
  if (!bytes) {
    if (namesNoFile(bytes.error().code)) return std::nullopt;
    throw ScanError(bytes.error().message(), std::string(windowsPath));
  }
  const std::vector<std::uint8_t>& content = bytes.value();
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  // Decoding happens before line splitting, so UTF-16 line ends are already UTF-8 when the lines
  // are cut.
  return rules::parseIniSections(rules::splitTextLines(decoded(text, target.ansiCodePage())));
}

}  // namespace kv::scan
