/*
 * Converts between display text and the one-line values of language files. escapeLanguageText
 * walks the text one character at a time. unescapeLanguageText tries the kEscapes table at each
 * position, in table order, and copies any other character unchanged.
 */
#include "config/language_text.h"

#include <array>
#include <utility>

namespace kv::config {
namespace {

// "%%" must be tried first. For example, "%%0D%%0A" (the escaped form of the literal "%0D%0A")
// reads back as "%0D%0A", not as a line break.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kEscapes{{
    {"%%", "%"},
    {"%0D%0A", "\r\n"},
    {"%20", " "},
}};

}  // namespace

std::string escapeLanguageText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      out += "%%";
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "%0D%0A";
      ++i;
    } else if (c == '\n') {
      out += "%0D%0A";
    } else if (c == ' ' && (i == 0 || i + 1 == text.size())) {
      out += "%20";
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescapeLanguageText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    bool replaced = false;
    for (const auto& [escaped, plain] : kEscapes) {
      if (value.substr(i).starts_with(escaped)) {
        out += plain;
        i += escaped.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += value[i++];
  }
  return out;
}

}  // namespace kv::config
