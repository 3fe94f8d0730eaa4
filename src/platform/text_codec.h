// Conversions at the edge between UTF-8 (used everywhere inside) and the
// encodings Windows files use: UTF-16LE and the 8-bit ANSI code pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// Invalid input never throws: unpaired surrogates and bad UTF-8 become U+FFFD.
// An odd trailing byte of UTF-16LE data is dropped.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
std::vector<std::uint8_t> utf8ToUtf16LeBytes(std::string_view utf8);
std::string utf16LeBytesToUtf8(const std::uint8_t* data, std::size_t size);

// 8-bit text in a Windows code page (1252, 1250, 437, ...). Characters the code
// page cannot hold become '?'. An unknown code page is treated as 1252.
std::string ansiToUtf8(std::string_view bytes, unsigned codePage);
std::string utf8ToAnsi(std::string_view utf8, unsigned codePage);

// Case folding for Windows name comparison: every BMP character upcased on
// its own, as Windows does per UTF-16 unit (simple mappings from the C.UTF-8
// locale, so beyond ASCII: Latin, Greek, Cyrillic and the rest). Characters
// outside the BMP and malformed bytes stay as they are.
std::string foldCase(std::string_view utf8);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool endsWithNoCase(std::string_view text, std::string_view suffix);

}  // namespace kv::platform
