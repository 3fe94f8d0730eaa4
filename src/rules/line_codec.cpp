/*
 * Converts single rule-file lines to and from their two stored forms. DecodeLine undoes a "##"
 * line in place by adding a position-based offset to each byte after the prefix, or deciphers a
 * "#%" line with the rule-file cipher. scrambleLine subtracts the same offsets and encipherLine
 * uses the same cipher, so what they write reads back through DecodeLine.
 */
#include "rules/line_codec.h"

#include <cstdint>

#include "rules/rule_cipher.h"
#include "rules/rule_file_keys.h"

namespace kv::rules {
namespace {

constexpr std::string_view kScrambledPrefix = "##";
constexpr std::string_view kEncipheredPrefix = "#%";
constexpr std::size_t kPrefixLength = 2;

// Offset of the character at index i of the whole line (i >= 2).
std::uint8_t scrambleOffset(std::size_t i) {
  // Offsets cycle with the table's length: index 2, the first byte after the prefix, takes the
  // table's first entry.
  return keys::kScrambleOffsets[(i - kPrefixLength) % keys::kScrambleOffsets.size()];
}

}  // namespace

bool DecodeLine(std::string& line) {
  if (line.size() <= kPrefixLength) return true;
  const std::string_view view(line);
  if (view.starts_with(kScrambledPrefix)) {
    for (std::size_t i = kPrefixLength; i < line.size(); ++i)
      line[i] = static_cast<char>(static_cast<std::uint8_t>(line[i]) + scrambleOffset(i));
  } else if (view.starts_with(kEncipheredPrefix)) {
    const auto plain = RuleCipher::forRuleFiles().decipherLine(view.substr(kPrefixLength));
    line = std::string(kEncipheredPrefix) + plain.value_or(std::string());
    return plain.has_value();
  }
  return true;
}

std::optional<std::string> scrambleLine(std::string_view text) {
  std::string line(kScrambledPrefix);
  line += text;
  // Byte arithmetic wraps modulo 256, so subtracting here exactly undoes the addition in
  // DecodeLine.
  for (std::size_t i = kPrefixLength; i < line.size(); ++i) {
    const auto stored = static_cast<char>(static_cast<std::uint8_t>(line[i]) - scrambleOffset(i));
    if (stored == '\r' || stored == '\n') return std::nullopt;
    line[i] = stored;
  }
  return line;
}

std::string encipherLine(std::string_view text) {
  return std::string(kEncipheredPrefix) + RuleCipher::forRuleFiles().encipherLine(text);
}

}  // namespace kv::rules
