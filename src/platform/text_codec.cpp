#include "platform/text_codec.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

namespace kv::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kAnsiReplacement = '?';
constexpr unsigned kFallbackCodePage = 1252;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one code point at `pos` and advances past it. On a malformed
// sequence it advances past the longest valid-looking prefix (at least one
// byte) and returns nullopt, so callers can substitute or copy through.
std::optional<char32_t> decodeUtf8(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  // Second-byte bounds exclude overlong forms, surrogates and > U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++pos;
    return std::nullopt;
  }
  std::size_t i = 1;
  for (; i < length; ++i) {
    if (pos + i >= s.size()) break;
    const auto c = static_cast<unsigned char>(s[pos + i]);
    const bool ok = i == 1 ? (c >= low && c <= high) : isContinuation(c);
    if (!ok) break;
    cp = (cp << 6) | (c & 0x3F);
  }
  pos += i;
  if (i < length) return std::nullopt;
  return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (cp >> 10));
    out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
  }
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Windows code pages whose iconv name is not "CP" + number.
struct CodePageName {
  unsigned codePage;
  const char* iconvName;
};
constexpr std::array kCodePageNames{
    CodePageName{65001, "UTF-8"},
    CodePageName{20127, "ASCII"},
    CodePageName{28591, "ISO-8859-1"},
};

std::string iconvName(unsigned codePage) {
  for (const auto& entry : kCodePageNames)
    if (entry.codePage == codePage) return entry.iconvName;
  return "CP" + std::to_string(codePage);
}

// One iconv descriptor, closed when it goes.
class Converter {
 public:
  explicit Converter(iconv_t cd) : cd_(cd) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`. When iconv stops at input it cannot convert,
  // `onBad` gets the remaining input, appends its substitute to the output
  // and returns how many input bytes to skip.
  template <typename OnBad>
  std::string run(std::string_view in, OnBad onBad) {
    std::string out;
    std::array<char, 4096> buffer{};
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
      char* dst = buffer.data();
      std::size_t dstLeft = buffer.size();
      const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      const int error = errno;
      out.append(buffer.data(), buffer.size() - dstLeft);
      if (rc != static_cast<std::size_t>(-1) || error == E2BIG) continue;
      const std::size_t skip = std::min(onBad(std::string_view(src, srcLeft), out), srcLeft);
      src += skip;
      srcLeft -= skip;
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// A descriptor between UTF-16LE / UTF-8 and the code page's charset, falling
// back to 1252 when iconv does not know the code page.
iconv_t openCodePage(unsigned codePage, bool toCodePage) {
  for (const unsigned candidate : {codePage, kFallbackCodePage}) {
    const std::string name = iconvName(candidate);
    const iconv_t cd = toCodePage ? iconv_open(name.c_str(), "UTF-16LE") : iconv_open("UTF-8", name.c_str());
    if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
  }
  return reinterpret_cast<iconv_t>(-1);
}

// Windows compares names by upper-casing each UTF-16 unit on its own, so only
// BMP characters change. The mapping comes from the C.UTF-8 locale's tables.
// Freed again when the program, or a component library holding its own copy,
// is unloaded.
class Utf8Locale {
 public:
  Utf8Locale() : handle_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
  ~Utf8Locale() {
    if (handle_ != locale_t{}) freelocale(handle_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;
  locale_t handle() const { return handle_; }

 private:
  locale_t handle_;
};

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

char32_t upcase(char32_t cp) {
  static const Utf8Locale utf8Locale;
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 0x20 : cp;
  if (cp >= 0x10000 || utf8Locale.handle() == locale_t{}) return cp;
  const auto upper = static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), utf8Locale.handle()));
  return upper < 0x10000 ? upper : cp;
}

// `unit(i)` gives the i-th of `count` UTF-16 units.
template <typename Unit>
std::string unitsToUtf8(std::size_t count, Unit unit) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t u = unit(i);
    if (isHighSurrogate(u) && i + 1 < count && isLowSurrogate(unit(i + 1))) {
      appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) appendUtf16(out, decodeUtf8(utf8, pos).value_or(kReplacement));
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  return unitsToUtf8(utf16.size(), [&](std::size_t i) { return utf16[i]; });
}

std::vector<std::uint8_t> utf8ToUtf16LeBytes(std::string_view utf8) {
  const std::u16string units = utf8ToUtf16(utf8);
  std::vector<std::uint8_t> out;
  out.reserve(units.size() * 2);
  for (const char16_t u : units) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

// Decoded in place: a .reg file's text is not copied into units first.
std::string utf16LeBytesToUtf8(const std::uint8_t* data, std::size_t size) {
  return unitsToUtf8(size / 2, [&](std::size_t i) { return static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8)); });
}

std::string ansiToUtf8(std::string_view bytes, unsigned codePage) {
  Converter converter(openCodePage(codePage, false));
  if (!converter.valid()) return std::string(bytes);
  // A byte the code page leaves undefined (or a cut double-byte character)
  // becomes U+FFFD; conversion goes on with the next byte.
  return converter.run(bytes, [](std::string_view, std::string& out) {
    appendUtf8(out, kReplacement);
    return std::size_t{1};
  });
}

std::string utf8ToAnsi(std::string_view utf8, unsigned codePage) {
  Converter converter(openCodePage(codePage, true));
  if (!converter.valid()) return std::string(utf8);
  const std::vector<std::uint8_t> utf16 = utf8ToUtf16LeBytes(utf8);
  const std::string_view in(reinterpret_cast<const char*>(utf16.data()), utf16.size());
  return converter.run(in, [](std::string_view rest, std::string& out) {
    out += kAnsiReplacement;
    const bool pair = rest.size() >= 4 &&
                      isHighSurrogate(static_cast<char16_t>(
                          static_cast<unsigned char>(rest[0]) | (static_cast<unsigned char>(rest[1]) << 8)));
    return std::size_t{pair ? 4u : 2u};
  });
}

std::string foldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  // Names are mostly ASCII: fold that part without decoding.
  for (; pos < utf8.size() && static_cast<unsigned char>(utf8[pos]) < 0x80; ++pos) out += asciiUpper(utf8[pos]);
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const std::optional<char32_t> cp = decodeUtf8(utf8, pos);
    if (cp)
      appendUtf8(out, upcase(*cp));
    else
      out.append(utf8.substr(start, pos - start));  // malformed bytes stay as they are
  }
  return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  for (; i < a.size() && i < b.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca >= 0x80 || cb >= 0x80) break;
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  }
  if (i == a.size() || i == b.size()) return a.size() == b.size();
  return foldCase(a.substr(i)) == foldCase(b.substr(i));
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace kv::platform
