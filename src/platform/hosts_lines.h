// The line parsers of the hosts file: one entry line is an address, a blank
// or tab, and host names, optionally followed by a "#" comment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// Not empty, no leading "#", and holds a blank or a tab.
bool IsEntryLine(std::string_view line);
// "127.0.0.x" (by its first eight characters) or "0.0.0.0".
bool IsLocalAddress(std::string_view address);
// Without characters of code 32 and below at either end.
std::string_view TrimLine(std::string_view line);

// Splits at the first blank, or at the first tab when that comes earlier:
// `address` is the text before it, `rest` the text after it without leading
// blanks and tabs; a rest beginning "// {undo}" loses the blank after "//".
// With `firstOnly`, rest is cut to its first host name ("" when the rest is
// a comment).
void SplitLine(std::string_view line, std::string& rest, bool firstOnly, std::string& address);
// The host names of an entry line, in order; a "#" ends them, so the words
// of a trailing comment are never host names.
void SplitHosts(std::string_view line, std::vector<std::string>& hosts, std::string& address);
// The comment that ends an entry line ("# b c"), "" when it has none.
std::string_view TrailingComment(std::string_view line);

}  // namespace kv::platform
