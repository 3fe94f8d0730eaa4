// The secret constants of the rule-file and list-file formats. The reader and
// the rule-file writer (kvrules) both take them from here, so a file written
// by one is always readable by the other. Changing any value makes every
// shipped rule file unreadable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::rules::keys {

// Rule files: the key text is these bytes as 80 upper-case hexadecimal digits,
// hashed with RIPEMD-256 to form the cipher key.
inline constexpr std::array<std::uint8_t, 40> kRuleFileKeyTable = {
    0x74, 0x39, 0x63, 0xC9, 0x8C, 0xD7, 0xA2, 0x59, 0xF5, 0x24, 0x4A, 0xD0, 0x09, 0xC2,
    0x1C, 0xDC, 0xD3, 0x0F, 0xBE, 0xB8, 0xE8, 0xEF, 0xD1, 0xAE, 0x1C, 0x6D, 0xC3, 0x7A,
    0xD4, 0xF0, 0x3F, 0xC6, 0xF9, 0x99, 0xB8, 0xB3, 0xF7, 0xFD, 0x4A, 0x86};

// List files: the key text is hashed with the Sapphire II hash (40 bytes).
inline constexpr std::array<std::uint8_t, 40> kListFileKeyTable = {
    0x69, 0xF1, 0x08, 0x47, 0xF4, 0x16, 0xD4, 0x13, 0x7A, 0xEE, 0x66, 0x16, 0x77, 0x3F,
    0xBF, 0x15, 0x49, 0x5F, 0xD9, 0xBE, 0xEC, 0xD8, 0x47, 0xB5, 0xBA, 0xBD, 0x36, 0xB1,
    0xCB, 0xBB, 0xC4, 0xB5, 0xF8, 0x31, 0x43, 0x3C, 0xF3, 0x6A, 0x5F, 0x4D};
inline constexpr std::size_t kListFileHashBytes = 40;  // a 320-bit digest

// Sapphire II is a byte stream cipher, so the chaining mode adds nothing but
// this initialisation vector: enciphered and thrown away right after keying,
// on both sides, before the first data byte.
inline constexpr std::array<std::uint8_t, 8> kCipherIv = {0x38, 0x8B, 0x00, 0x51, 0xA3, 0xE1, 0xA6, 0xF4};

// "##" lines: decoding adds these offsets, cycling from the third character.
inline constexpr std::array<std::uint8_t, 7> kScrambleOffsets = {3, 1, 4, 1, 5, 2, 6};

// Verification checksum.
inline constexpr std::array<std::uint8_t, 12> kChecksumSeed = {0xFE, 0xD7, 0xA0, 0xE4, 0xAB, 0xF9,
                                                               0x8C, 0xBD, 0x8C, 0xC1, 0xEF, 0x4A};
inline constexpr std::size_t kChecksumWrap = 12;  // accumulator positions used in turn
inline constexpr std::array<std::string_view, 5> kChecksumPhrases = {
    "Quiet rivers carry the heaviest stones to the sea at night.",
    "Seven lanterns hang above the harbour wall, none of them lit.",
    "A patient gardener counts the frost in the morning, not the leaves.",
    "Every map of the old town shows a street that was never built.",
    "The clockmaker's apprentice kept the spare wheels in a tin of salt.",
};

// The key texts, built at run time from the tables above.
std::string ruleFileKeyText();
std::string listFileKeyText();

}  // namespace kv::rules::keys
