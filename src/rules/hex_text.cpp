/*
 * Each byte gives its high nibble's digit, then its low one, so 0x3A becomes "3A".
 */
#include "rules/hex_text.h"

namespace kv::rules {

std::string upperHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * bytes.size());
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace kv::rules
