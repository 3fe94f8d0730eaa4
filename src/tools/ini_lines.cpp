/*
 * Reads and edits single key lines of one INI section while copying every other byte of the text
 * unchanged. linesOf splits the text into line spans without their breaks, and keyLines keeps the
 * key lines of the named section as views into the caller's text. The four public calls then
 * either copy those keys out or splice one rebuilt or removed line back between the untouched
 * parts. All lookups compare section and key names without case, and an edit returns nullopt
 * instead of text when its key rule is not met.
 */
#include "tools/ini_lines.h"

#include "platform/text_codec.h"

namespace kv::tools {
namespace {

// Offsets into the text the lines were taken from, valid only for that same text.
struct Line {
  std::size_t begin;
  std::size_t end;  // before the line break
};

// A final line without a break still counts, a trailing break adds no empty line, and empty text
// gives no lines; "a\r\nb" gives {0,1} and {3,4}.
std::vector<Line> linesOf(std::string_view text) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    // A CR before the LF is left out of the span, so EraseIniKey must step over it again.
    if (end > at && text[end - 1] == '\r') --end;
    lines.push_back({at, end});
    at = next;
  }
  return lines;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The lines of `section`'s keys, each with its key and value.
struct KeyLine {
  Line line;
  std::string_view key;
  std::string_view value;
};

// Lines before the first header are outside every section; a header without "]" ends the current
// section without opening another.
std::vector<KeyLine> keyLines(std::string_view text, std::string_view section) {
  std::vector<KeyLine> out;
  bool inside = false;
  for (const Line& line : linesOf(text)) {
    const std::string_view content = trimmed(text.substr(line.begin, line.end - line.begin));
    if (content.starts_with('[')) {
      const auto close = content.find(']');
      // For "[ Boot ]" the name between the brackets is trimmed to "Boot", which matches "boot".
      inside = close != std::string_view::npos && platform::equalsNoCase(trimmed(content.substr(1, close - 1)), section);
      continue;
    }
    if (!inside || content.starts_with(';')) continue;
    const auto equals = content.find('=');
    // Lines inside the section with no "=" are skipped, so they never become keys.
    if (equals == std::string_view::npos) continue;
    out.push_back({line, trimmed(content.substr(0, equals)), trimmed(content.substr(equals + 1))});
  }
  return out;
}

// With duplicate keys, only the first one in the text is found and edited.
const KeyLine* findKey(const std::vector<KeyLine>& lines, std::string_view key) {
  for (const KeyLine& line : lines)
    if (platform::equalsNoCase(line.key, key)) return &line;
  return nullptr;
}

// The span starts before the line's indentation and ends before its break, so indentation goes and
// the break stays.
std::string replaced(std::string_view text, const Line& line, std::string_view with) {
  return std::string(text.substr(0, line.begin)) + std::string(with) + std::string(text.substr(line.end));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> IniSectionValues(std::string_view text, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const KeyLine& line : keyLines(text, section)) out.emplace_back(line.key, line.value);
  return out;
}

std::optional<std::string> RenameIniKey(std::string_view text, std::string_view section, std::string_view from,
                                        std::string_view to) {
  const auto lines = keyLines(text, section);
  const KeyLine* line = findKey(lines, from);
  if (!line || findKey(lines, to)) return std::nullopt;
  // The key is written as "to=value" with no blanks around "="; a rename to the same name without
  // case finds `from` as `to` and returns nullopt.
  return replaced(text, line->line, std::string(to) + "=" + std::string(line->value));
}

std::optional<std::string> SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                                       std::string_view value) {
  const auto lines = keyLines(text, section);
  const KeyLine* line = findKey(lines, key);
  if (!line) return std::nullopt;
  // Keeps the key's own spelling from the file and puts only the value in its place.
  return replaced(text, line->line, std::string(line->key) + "=" + std::string(value));
}

std::optional<std::string> EraseIniKey(std::string_view text, std::string_view section, std::string_view key) {
  const auto lines = keyLines(text, section);
  const KeyLine* line = findKey(lines, key);
  if (!line) return std::nullopt;
  // The line goes with its line break.
  std::size_t end = line->line.end;
  // The span stopped before the CR, so the CR and then the LF are taken; a last line without a
  // break removes nothing more.
  if (end < text.size() && text[end] == '\r') ++end;
  if (end < text.size() && text[end] == '\n') ++end;
  return std::string(text.substr(0, line->line.begin)) + std::string(text.substr(end));
}

}  // namespace kv::tools
