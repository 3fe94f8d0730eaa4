// A report's lines as a file or as one text.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::scan {

// Each line ended by CR LF, written to a temporary file beside `file` and
// renamed over it, so a failed save never leaves half a report. Throws
// platform::FileWriteError naming the file.
void saveReportFile(const std::filesystem::path& file, const std::vector<std::string>& lines);

// A log that collects one report per run: an empty line, "--- Report
// generated: yyyy-mm-dd hh:nn ---" (local time `now`), an empty line and the
// lines, each ended by CR LF, appended to `file`, or written afresh with
// `overwrite`. The folder is created when missing. Throws
// platform::FileWriteError naming the file.
void appendReportBlock(const std::filesystem::path& file, const std::vector<std::string>& lines, std::time_t now,
                       bool overwrite);

// The lines joined by CR LF, without a break after the last: the clipboard's
// form.
std::string reportClipboardText(const std::vector<std::string>& lines);

}  // namespace kv::scan
