/*
 * Turns a rule's data text into a registry value ready to write. The prefixed forms fix the type
 * whatever the value holds now; any other text takes the type of the present value, or string when
 * there is none. Every failure returns a problem text and no value, never an exception.
 */
#include "fix/registry_data.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace kv::fix {
namespace {

// The whole text must be one number of the given type: "12x", "" and "-1" are all rejected, and so
// is anything out of range, such as 256 for an 8-bit number.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text, int base) {
  Number number{};
  const auto* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, number, base);
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return number;
}

DataToWrite typed(std::string_view name, std::uint32_t type, std::vector<std::uint8_t> data) {
  return {platform::RegValue{std::string(name), type, std::move(data)}, {}};
}

// For example: cannot write "B=300" to the value "X": followed by the reason.
DataToWrite refused(std::string_view name, std::string_view text, std::string_view why) {
  return {std::nullopt, "cannot write \"" + std::string(text) + "\" to the value \"" + std::string(name) + "\": " +
                            std::string(why)};
}

}  // namespace

DataToWrite dataToWrite(std::string_view name, std::string_view text,
                        const std::optional<platform::RegValue>& present) {
  using namespace platform;
  if (text.starts_with("W=")) {
    // The number is parsed as 64-bit and then masked, so 65536 gives 0 rather than a refusal.
    const auto number = parseNumber<std::uint64_t>(text.substr(2), 10);
    if (!number) return refused(name, text, "no decimal number after \"W=\"");
    return typed(name, REG_DWORD_T, regDwordData(static_cast<std::uint32_t>(*number & 0xFFFFu)));
  }
  if (text.starts_with("B=")) {
    const auto number = parseNumber<std::uint8_t>(text.substr(2), 10);
    if (!number) return refused(name, text, "no number from 0 to 255 after \"B=\"");
    return typed(name, REG_BINARY_T, {*number});
  }
  if (text.starts_with("dword:")) {
    // The hex digits come without "0x": "dword:0000ffff" gives 65535, while "dword:0xff" is
    // refused.
    const auto number = parseNumber<std::uint32_t>(text.substr(6), 16);
    if (!number) return refused(name, text, "no hexadecimal DWORD after \"dword:\"");
    return typed(name, REG_DWORD_T, regDwordData(*number));
  }
  // With no present value, the text is written as a plain string.
  const std::uint32_t type = present ? present->type : REG_SZ_T;
  switch (type) {
    // A REG_NONE value is rewritten as a plain string.
    case REG_NONE_T:
    case REG_SZ_T:
      return typed(name, REG_SZ_T, regStringData(text));
    case REG_EXPAND_SZ_T:
      return typed(name, REG_EXPAND_SZ_T, regStringData(text));
    case REG_MULTI_SZ_T:
      // The whole text becomes a single item; nothing splits it.
      return typed(name, REG_MULTI_SZ_T, regMultiStringData({std::string(text)}));
    case REG_DWORD_T:
    case REG_DWORD_BIG_ENDIAN_T: {
      const auto number = parseNumber<std::uint32_t>(text, 10);
      if (!number) return refused(name, text, "the value holds a DWORD and the data is no decimal number");
      std::vector<std::uint8_t> data = regDwordData(*number);
      // For the big-endian type the bytes are reversed, and the value keeps its declared type.
      if (type == REG_DWORD_BIG_ENDIAN_T) std::reverse(data.begin(), data.end());
      return typed(name, type, std::move(data));
    }
    case REG_QWORD_T: {
      const auto number = parseNumber<std::uint64_t>(text, 10);
      if (!number) return refused(name, text, "the value holds a QWORD and the data is no decimal number");
      return typed(name, REG_QWORD_T, regQwordData(*number));
    }
    default:
      // Binary and any other type are refused rather than guessed at.
      return refused(name, text, "text cannot stand for data of type " + std::to_string(type));
  }
}

}  // namespace kv::fix
