/*
 * Splits INI lines into sections in file order and looks up values by name without regard to case;
 * a repeated section name starts a new section and never merges into an earlier one.
 */
#include "rules/ini_sections.h"

#include "rules/ansi_case.h"

namespace kv::rules {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::vector<IniSection> parseIniSections(const std::vector<std::string>& lines) {
  std::vector<IniSection> sections;
  for (const auto& raw : lines) {
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // Without a closing bracket the name runs to the end of the line: "[Run" gives "Run", and "[
      // Run ]x" gives "Run".
      const auto close = line.find(']');
      sections.push_back(
          {std::string(trimmed(line.substr(1, close == std::string_view::npos ? close : close - 1))), {}});
      continue;
    }
    // Only the first "=" splits the line, so "a = b = c" gives the name "a" and the value "b = c";
    // a line without "=" is dropped.
    const auto eq = line.find('=');
    if (sections.empty() || eq == std::string_view::npos) continue;
    sections.back().values.emplace_back(std::string(trimmed(line.substr(0, eq))),
                                        std::string(trimmed(line.substr(eq + 1))));
  }
  return sections;
}

std::optional<std::string> findIniValue(const IniSection& section, std::string_view name) {
  for (const auto& [key, value] : section.values) {
    if (equalsAnsiNoCase(key, name)) return value;
  }
  return std::nullopt;
}

}  // namespace kv::rules
