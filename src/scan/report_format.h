// What an export of the results asks for: the format, the time it is made
// at, how the properties of the files that items name are read, and what
// the program says of itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv::scan {

// Set by the main window right before every export.
struct TMyExportParameters {
  std::string ProgramTitle;    // "Tarvex - Kolvane"
  std::string ProgramVersion;  // "1.6.2"
  std::string VersionSuffix;
  std::string BuildText;  // "20090310"
  std::filesystem::path ProgramFolder;
};

// ProgramTitle as shown: a doubled "&" (a menu caption's escape) as one.
std::string programTitleText(const TMyExportParameters& parameters);

enum class ReportFormat { Text = 1, Html = 2, Xml = 3 };

// The save dialog's filter index: 2 is HTML, 3 XML, anything else text.
ReportFormat reportFormatFromFilterIndex(int index);

// What the reports say of a file that a file-like item names.
struct ReportFileProperties {
  // The size in bytes as an unsigned 32-bit number (the high part dropped);
  // 0 when the file cannot be found.
  std::uint32_t size = 0;
  std::string md5;  // 32 upper-case hexadecimal digits
  // Absent when the path does not exist or is a folder.
  std::optional<std::chrono::system_clock::time_point> lastWrite;
};

// The MD5 digest written for a file that cannot be read: that of no content.
inline constexpr std::string_view kUnreadableFileMd5 = "D41D8CD98F00B204E9800998ECF8427E";

// Reads the properties of a target file named by its Windows path. An
// exception drops that item's property lines; the export goes on.
using FilePropertiesReader = std::function<ReportFileProperties(std::string_view windowsPath)>;

struct ReportOptions {
  // The report's own date ("now").
  std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
  // Without a reader every file counts as unreadable.
  FilePropertiesReader fileProperties;
};

}  // namespace kv::scan
