// The two encodings a single line of a plain rule file may carry: "##"
// (scrambled by position) and "#%" (enciphered, printable). Decoding keeps the
// two prefix characters; the rule parser removes them later.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::rules {

// Decodes a "##" or "#%" line in place; other lines, and lines of two
// characters or fewer, stay as they are. A "#%" line whose rest cannot be
// deciphered becomes "#%" alone, which the parser passes over, and the
// result is false.
bool DecodeLine(std::string& line);

// The writer's side: "##" or "#%" followed by the encoded text. Scrambling
// fails (no value) when the stored form would hold a line break, which would
// cut the line in two when read back.
std::optional<std::string> scrambleLine(std::string_view text);
std::string encipherLine(std::string_view text);

}  // namespace kv::rules
