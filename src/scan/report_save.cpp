/*
 * Turns a report's lines into text with CR LF line ends, in one of three forms. saveReportFile
 * writes them as a whole file, appendReportBlock adds them as a dated block to a log, and
 * reportClipboardText joins them for the clipboard. The three functions share no state.
 */
#include "scan/report_save.h"

#include <fstream>

#include "platform/durable_file.h"
#include "platform/local_time_text.h"

namespace kv::scan {

void saveReportFile(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::string bytes;
  // Every line gets CR LF, the last one included, so an empty list writes an empty file.
  for (const auto& line : lines) bytes += line + "\r\n";
  platform::writeFileDurably(file, bytes, {.createFolders = true});
}

void appendReportBlock(const std::filesystem::path& file, const std::vector<std::string>& lines, std::time_t now,
                       bool overwrite) {
  std::string block =
      "\r\n--- Report generated: " + platform::localTimeText(now, "%Y-%m-%d %H:%M") + " ---\r\n\r\n";
  for (const auto& line : lines) block += line + "\r\n";
  std::error_code error;
  // A failure here is kept in error and not thrown. If the folder is still missing, the stream
  // cannot open and the check below throws.
  std::filesystem::create_directories(file.parent_path(), error);
  // Binary mode keeps "\r\n" as written. The overwrite flag chooses between truncating the file
  // and appending to it.
  std::ofstream out(file, std::ios::binary | (overwrite ? std::ios::trunc : std::ios::app));
  out << block;
  out.flush();
  if (!out) throw platform::FileWriteError("cannot write the report " + file.string());
}

std::string reportClipboardText(const std::vector<std::string>& lines) {
  std::string text;
  // Only the first line gets no separator: {"a","b"} gives "a\r\nb", and an empty list gives "".
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\r\n") + lines[i];
  return text;
}

}  // namespace kv::scan
