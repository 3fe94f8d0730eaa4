#include "scan/report_save.h"

#include "config/atomic_file.h"

namespace kv::scan {

void saveReportFile(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  config::writeFileAtomically(file, bytes);
}

std::string reportClipboardText(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\r\n") + lines[i];
  return text;
}

}  // namespace kv::scan
