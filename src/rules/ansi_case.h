// Comparison without regard to case of 8-bit rule text (Windows-1252): product
// names, header keys, file names in the catalogue.
#pragma once

#include <string_view>

namespace kv::rules {

char foldAnsiCase(char c);
bool equalsAnsiNoCase(std::string_view a, std::string_view b);
// Negative, zero or positive, like strcmp, on the folded bytes.
int compareAnsiNoCase(std::string_view a, std::string_view b);
inline bool lessAnsiNoCase(std::string_view a, std::string_view b) { return compareAnsiNoCase(a, b) < 0; }

}  // namespace kv::rules

namespace kv::rules {

// For maps keyed by captions or product names.
struct AnsiNoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return lessAnsiNoCase(a, b); }
};

}  // namespace kv::rules
