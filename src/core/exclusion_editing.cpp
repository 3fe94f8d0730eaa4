/*
 * Edits an exclusion list held as text lines. Every comparison trims both sides and ignores case,
 * so " Foo " and "foo" are one entry. Adding puts the trimmed text at the end, removing erases
 * every matching line, and setExcluded picks one of the two.
 */
#include "core/exclusion_editing.h"

#include <algorithm>

#include "platform/hosts_lines.h"
#include "rules/ansi_case.h"

namespace kv::core {
using platform::TrimLine;

bool containsExclusion(const std::vector<std::string>& list, std::string_view entry) {
  const std::string_view wanted = TrimLine(entry);
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& line) { return rules::equalsAnsiNoCase(TrimLine(line), wanted); });
}

bool addExclusion(std::vector<std::string>& list, std::string_view entry) {
  const std::string_view text = TrimLine(entry);
  // The trimmed text is what gets checked, so an entry made only of blanks is refused.
  if (text.empty() || containsExclusion(list, text)) return false;
  list.emplace_back(text);
  return true;
}

bool removeExclusion(std::vector<std::string>& list, std::string_view entry) {
  const std::string_view text = TrimLine(entry);
  const auto equal = [&](const std::string& line) { return rules::equalsAnsiNoCase(TrimLine(line), text); };
  // erase_if removes every match in one pass and returns the count. A list holding both "a" and "
  // A" loses both lines.
  return std::erase_if(list, equal) > 0;
}

void setExcluded(std::vector<std::string>& list, std::string_view entry, bool excluded) {
  if (excluded) addExclusion(list, entry);
  else removeExclusion(list, entry);
}

}  // namespace kv::core
