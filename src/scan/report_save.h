// A report's lines as a file or as one text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kv::scan {

// Each line ended by CR LF, written to a temporary file beside `file` and
// renamed over it, so a failed save never leaves half a report. Throws
// config::FileWriteError naming the file.
void saveReportFile(const std::filesystem::path& file, const std::vector<std::string>& lines);

// The lines joined by CR LF, without a break after the last: the clipboard's
// form.
std::string reportClipboardText(const std::vector<std::string>& lines);

}  // namespace kv::scan
