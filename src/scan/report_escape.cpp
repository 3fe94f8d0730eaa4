/*
 * Turns report text into escaped ASCII markup or into control-free plain text; both first convert
 * the UTF-8 to UTF-16 and then work on its units or code points.
 */
#include "scan/report_escape.h"

#include <functional>

#include "platform/text_codec.h"

namespace kv::scan {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
// Characters XML 1.0 refuses even as references.
bool isNonCharacter(char32_t c) { return c == 0xFFFE || c == 0xFFFF; }

// Calls `emit` with each code point; malformed input gives U+FFFD.
void forEachCodePoint(std::string_view utf8, const std::function<void(char32_t)>& emit) {
  const std::u16string units = platform::utf8ToUtf16(utf8);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    // A high surrogate followed by a low one is one code point: D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      emit(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      emit(kReplacement);
    } else {
      emit(unit);
    }
  }
}

}  // namespace

std::string escapeMarkup(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  forEachCodePoint(utf8, [&out](char32_t c) {
    switch (c) {
      case '&': out += "&amp;"; return;
      case '<': out += "&lt;"; return;
      case '>': out += "&gt;"; return;
      case '"': out += "&quot;"; return;
      // These three leave the switch and are written as numeric references such as "&#10;", never
      // raw.
      case '\t':
      case '\n':
      case '\r': break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
          return;
        }
        // Every other character ends as a decimal reference, replaced or not: é gives "&#233;", a
        // form feed "&#65533;".
        if (isControl(c) || isNonCharacter(c)) c = kReplacement;
    }
    out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
  });
  return out;
}

std::string plainReportText(std::string_view utf8) {
  std::u16string units = platform::utf8ToUtf16(utf8);
  // Works per UTF-16 unit; surrogates lie above 0x9F, so pairs pass through untouched.
  for (char16_t& unit : units)
    if (isControl(unit)) unit = static_cast<char16_t>(kReplacement);
  return platform::utf16ToUtf8(units);
}

}  // namespace kv::scan
