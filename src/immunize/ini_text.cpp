/*
 * Keeps an INI file as a vector of raw lines. Each lookup rescans from the top for the first
 * header of the section name, and the section's body runs up to the next header of any name. Edits
 * replace, insert or erase whole lines. Text joins the lines with CR LF, so the line endings of
 * untouched lines may change, but their content does not.
 */
#include "immunize/ini_text.h"

#include <algorithm>

#include "rules/ansi_case.h"

namespace kv::immunize {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The name of a "[name]" line; nullopt for other lines.
std::optional<std::string_view> headerName(std::string_view line) {
  line = trim(line);
  // "[]" yields an empty name and "[a" is not a header. The line is trimmed first, so " [Opera] "
  // counts as a header.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return trim(line.substr(1, line.size() - 2));
}

bool isContent(std::string_view line) {
  line = trim(line);
  // After trimming, lines starting with ';' or '#' are comments.
  return !line.empty() && line.front() != ';' && line.front() != '#';
}

std::string_view lineName(std::string_view line) {
  const auto eq = line.find('=');
  return trim(eq == std::string_view::npos ? line : line.substr(0, eq));
}

}  // namespace

IniText::IniText(std::string_view text) {
  bom_ = text.starts_with(kBom);
  if (bom_) text.remove_prefix(kBom.size());
  while (!text.empty()) {
    // The last line may have no terminator; find_first_of then gives npos, and min clamps it to
    // the text's size.
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    lines_.emplace_back(text.substr(0, end));
    std::size_t next = end;
    // "\r\n" is consumed as one break, but "\n\r" as two, which gives an empty line between them.
    // A trailing terminator adds no empty last line: "a\r\n" gives just "a".
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
  }
}

std::optional<std::pair<std::size_t, std::size_t>> IniText::Find(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = headerName(lines_[i]);
    if (!name || !rules::equalsAnsiNoCase(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && !headerName(lines_[end])) ++end;
    return std::pair{i + 1, end};
  }
  return std::nullopt;
}

bool IniText::HasSection(std::string_view section) const { return Find(section).has_value(); }

std::vector<std::string> IniText::SectionLines(std::string_view section) const {
  std::vector<std::string> out;
  if (const auto range = Find(section))
    for (std::size_t i = range->first; i < range->second; ++i)
      if (isContent(lines_[i])) out.push_back(lines_[i]);
  return out;
}

std::optional<std::size_t> IniText::FindValue(std::string_view section, std::string_view name) const {
  const auto range = Find(section);
  if (!range) return std::nullopt;
  for (std::size_t i = range->first; i < range->second; ++i)
    if (isContent(lines_[i]) && lines_[i].find('=') != std::string::npos &&
        rules::equalsAnsiNoCase(lineName(lines_[i]), name))
      return i;
  return std::nullopt;
}

std::optional<std::string> IniText::Value(std::string_view section, std::string_view name) const {
  const auto at = FindValue(section, name);
  if (!at) return std::nullopt;
  const std::string& line = lines_[*at];
  // FindValue only returns lines containing '=', so find does not return npos here.
  return std::string(trim(std::string_view(line).substr(line.find('=') + 1)));
}

void IniText::SetValue(std::string_view section, std::string_view name, std::string_view value) {
  const std::string line = std::string(name) + "=" + std::string(value);
  if (const auto at = FindValue(section, name)) {
    lines_[*at] = line;
    return;
  }
  const auto range = Find(section);
  if (!range) {
    // With no such section, the header and the value go at the end of the file.
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(line);
    return;
  }
  // After the section's last content line, before the blank lines that
  // part it from the next one.
  std::size_t at = range->second;
  while (at > range->first && !isContent(lines_[at - 1])) --at;
  // For a body of "a=1", "" and "; note" before "[Next]", the walk passes back over the comment
  // and the blank line and inserts right after "a=1".
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
}

bool IniText::DeleteValue(std::string_view section, std::string_view name) {
  const auto at = FindValue(section, name);
  if (!at) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
  return true;
}

void IniText::EraseSection(std::string_view section) {
  // Find reports only the first section of the name, so the loop repeats until none is left. Each
  // erase starts at the header, one line before the range.
  while (const auto range = Find(section))
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->first - 1),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->second));
}

std::string IniText::Text() const {
  std::string out = bom_ ? std::string(kBom) : std::string();
  // Every line, the last one included, gets CR LF.
  for (const auto& line : lines_) out += line + "\r\n";
  return out;
}

}  // namespace kv::immunize
