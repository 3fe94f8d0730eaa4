// Bytes as hexadecimal digits, two per byte, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

std::string upperHex(std::span<const std::uint8_t> bytes);

// 0 to 15 for a hexadecimal digit of either case, -1 for any other character.
int hexDigitValue(char c);

// Two digits of either case per byte; nullopt for an odd length or a character
// that is no digit.
std::optional<std::vector<std::uint8_t>> bytesFromHex(std::string_view text);

}  // namespace kv::platform
