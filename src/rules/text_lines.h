// 8-bit text cut into lines and joined again. A line ends at CR LF, at a lone
// LF or at a lone CR; a break at the very end does not start another line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

std::vector<std::string> splitTextLines(std::string_view text);
// Each line followed by CR LF.
std::string joinTextLines(const std::vector<std::string>& lines);

// Where `line` holds a control character other than a tab, which no rule
// text has; npos when it holds none.
std::size_t findControlCharacter(std::string_view line);

}  // namespace kv::rules
