// How a text is kept as a value of a language file: one line, with its
// percent signs doubled so that "%0D%0A" in a value always means a line
// break and every other "%" reads back as written. A blank at either end
// is written "%20", since INI values lose their outer blanks.
#pragma once

#include <string>
#include <string_view>

namespace kv::config {

// Every "%" becomes "%%", every CR LF (or lone LF) "%0D%0A", and a blank at
// the start or end "%20".
std::string escapeLanguageText(std::string_view text);
// Reads from left to right: "%%" is "%", "%0D%0A" CR LF, "%20" a blank;
// any other "%" stays as it is, so that "%d" needs no doubling.
std::string unescapeLanguageText(std::string_view value);

}  // namespace kv::config
