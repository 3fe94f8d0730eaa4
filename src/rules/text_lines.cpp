/*
 * Splits and joins lines of 8-bit text and finds stray control bytes.
 */
#include "rules/text_lines.h"

namespace kv::rules {

std::vector<std::string> splitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // CR then LF counts as one break: "a\r\nb\n" gives "a" and "b", while "a\r\rb" gives "a", ""
    // and "b".
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string joinTextLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::size_t findControlCharacter(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    // A tab is allowed; DEL and bytes from 0x80 up are not counted.
    if (c < 0x20 && c != '\t') return i;
  }
  return std::string_view::npos;
}

}  // namespace kv::rules
