// The writing side of the rule-file formats, used by the authoring tool.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

enum class PackForm {
  Plain,       // the lines as they are
  Scrambled,   // rule and comment lines of the body as "##" lines
  Lines,       // rule and comment lines of the body as "#%" lines
  Enciphered,  // the whole text compressed and enciphered ("TVI")
};

// Header lines, empty lines and product headers stay plain in the two
// per-line forms: the catalogue reads the header without decoding and finds
// products only on plain lines. Each encoded line is the prefix, a blank and
// the line, since the parser drops the prefix with the character after it.
// Throws std::invalid_argument naming the line when it holds a control
// character other than a tab (the reader takes one for damage) or cannot be
// scrambled.
std::string packRuleFile(const std::vector<std::string>& lines, PackForm form);

// The lines with their "// checksum: " header entry set to the verification
// checksum of their rule lines (replaced, or added at the end of the header).
std::vector<std::string> withChecksumHeader(std::vector<std::string> lines);

}  // namespace kv::rules
