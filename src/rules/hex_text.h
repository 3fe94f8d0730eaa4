// Bytes written as upper-case hexadecimal digits, two per byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kv::rules {

std::string upperHex(std::span<const std::uint8_t> bytes);

}  // namespace kv::rules
