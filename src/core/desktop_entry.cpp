/*
 * Quotes one argument for a desktop entry's Exec line. Shell-special characters force double
 * quotes, with \, ", ` and $ escaped by a backslash; then every backslash is doubled and every %
 * becomes %%. For example, a\b becomes "a\\\\b".
 */
#include "core/desktop_entry.h"

#include <string_view>

namespace kv::core {

std::string desktopExecArgument(const std::string& arg) {
  bool needsQuotes = arg.empty();
  std::string quoted;
  for (char c : arg) {
    if (std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos) needsQuotes = true;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  if (needsQuotes) quoted = '"' + quoted + '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    if (c == '%') escaped += '%';
    escaped += c;
  }
  return escaped;
}

}  // namespace kv::core
