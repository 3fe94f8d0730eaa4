/*
 * Computes the verification checksum by XOR-folding each counted line, byte against a rotating
 * phrase, into a twelve-byte accumulator seeded from the key constants, then writing the
 * accumulator as hex.
 */
#include "rules/rule_file_checksum.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/hex_text.h"
#include "rules/line_codec.h"
#include "rules/rule_file_keys.h"

namespace kv::rules {
namespace {

// "##" or "#%" with the character after it.
constexpr std::size_t kEncodedPrefixLength = 3;

// The prefix and the character after it go together, and a line shorter than three characters
// becomes empty, e.g. "##" alone leaves nothing.
std::string_view withoutEncodingPrefix(std::string_view line) {
  if (line.starts_with("##") || line.starts_with("#%"))
    return line.substr(std::min(kEncodedPrefixLength, line.size()));
  return line;
}

}  // namespace

std::string ComputeChecksum(const std::vector<std::string>& lines, bool decodeFirst) {
  std::array<std::uint8_t, keys::kChecksumSeed.size()> acc = keys::kChecksumSeed;
  std::size_t phrase = 0;
  std::size_t position = 0;
  for (const auto& original : lines) {
    std::string decoded = original;
    if (decodeFirst) DecodeLine(decoded);
    // Skipped lines do not advance the phrase, so blank and comment lines never change which
    // phrase later lines meet.
    if (decoded.empty()) continue;
    const std::string_view line = withoutEncodingPrefix(decoded);
    if (line.starts_with("//")) continue;
    const std::string_view key = keys::kChecksumPhrases[phrase];
    // Only as many characters count as the phrase is long, so a line longer than its phrase adds
    // only its first part.
    const std::size_t n = std::min(line.size(), key.size());
    for (std::size_t i = 0; i < n; ++i) {
      acc[position] ^= static_cast<std::uint8_t>(line[i] ^ key[i]);
      // The position carries on from line to line; e.g. a 5-character first line makes the next
      // line start at position 5.
      position = (position + 1) % keys::kChecksumWrap;
    }
    phrase = (phrase + 1) % keys::kChecksumPhrases.size();
  }
  return platform::upperHex(acc);
}

}  // namespace kv::rules
