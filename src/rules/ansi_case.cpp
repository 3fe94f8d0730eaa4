/*
 * Folds the case of Windows-1252 bytes through a 256-entry table built at compile time. Each byte
 * maps to its lower-case form or to itself, and both comparisons work on folded bytes, so equality
 * and ordering agree.
 */
#include "rules/ansi_case.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kv::rules {
namespace {

// Upper-case letters of Windows-1252 outside ASCII and their lower-case forms.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 4> kExtraPairs = {{
    {0x8A, 0x9A},  // S with caron
    {0x8C, 0x9C},  // ligature OE
    {0x8E, 0x9E},  // Z with caron
    {0x9F, 0xFF},  // Y with diaeresis
}};
// This byte lies inside the folded upper range but has no case, so it keeps its own value.
constexpr std::uint8_t kMultiplicationSign = 0xD7;

constexpr std::array<std::uint8_t, 256> makeFoldTable() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
  for (unsigned c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<std::uint8_t>(c + 0x20);
  // Bytes 0xC0 to 0xDE move up by 0x20, as ASCII letters do: 'A' (0x41) folds to 'a' (0x61).
  for (unsigned c = 0xC0; c <= 0xDE; ++c)
    if (c != kMultiplicationSign) table[c] = static_cast<std::uint8_t>(c + 0x20);
  for (const auto& [upper, lower] : kExtraPairs) table[upper] = lower;
  return table;
}
constexpr std::array<std::uint8_t, 256> kFold = makeFoldTable();

}  // namespace

char foldAnsiCase(char c) { return static_cast<char>(kFold[static_cast<std::uint8_t>(c)]); }

int compareAnsiNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = kFold[static_cast<std::uint8_t>(a[i])];
    const int y = kFold[static_cast<std::uint8_t>(b[i])];
    // Returns the difference of the first unequal folded bytes, read as unsigned values.
    if (x != y) return x - y;
  }
  // When one string is a prefix of the other, the shorter sorts first: "ab" comes before "ABC".
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool equalsAnsiNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compareAnsiNoCase(a, b) == 0;
}

}  // namespace kv::rules
