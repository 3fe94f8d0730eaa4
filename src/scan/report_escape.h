// Texts from the scanned disk (product names from rule files, value names,
// file names, data) made safe for the reports they are written into.
#pragma once

#include <string>
#include <string_view>

namespace kv::scan {

// For HTML and XML: "&", "<", ">" and '"' as entities, tab, line feed and
// carriage return as character references, other control characters and
// malformed UTF-8 as U+FFFD, and every character beyond ASCII as a numeric
// character reference. The result is plain ASCII, so it reads the same
// whatever encoding the reader assumes, and it never opens a tag.
std::string escapeMarkup(std::string_view utf8);

// For the text report: control characters (tabs, line breaks included) and
// malformed UTF-8 become U+FFFD, so that a name cannot start a line of its own.
std::string plainReportText(std::string_view utf8);

}  // namespace kv::scan
