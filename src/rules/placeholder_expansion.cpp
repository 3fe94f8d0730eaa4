#include "rules/placeholder_expansion.h"

#include <optional>

namespace kv::rules {
namespace {

constexpr std::string_view kRegexPrefix = "<regexpr>";
constexpr std::string_view kRegexField = "=<regexpr>";
constexpr std::string_view kRegexSpecial = "\\^$.|?*+()[]{}";

std::string escapeForRegex(std::string_view value) {
  std::string out;
  out.reserve(value.size() * 2);
  for (char c : value) {
    if (kRegexSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

char foldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Tokens are ASCII, so a byte-wise comparison is safe on UTF-8 text.
bool tokenAt(std::string_view text, std::size_t pos, std::string_view token) {
  if (text.size() - pos < token.size()) return false;
  for (std::size_t i = 0; i < token.size(); ++i)
    if (foldAscii(text[pos + i]) != foldAscii(token[i])) return false;
  return true;
}

std::string replaceAllNoCase(std::string_view text, std::string_view token, std::string_view value) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (tokenAt(text, pos, token)) {
      out += value;
      pos += token.size();
    } else {
      out += text[pos++];
    }
  }
  return out;
}

struct NameAt {
  const PlaceholderTables::MultiPlaceholder* placeholder;
  std::size_t pos;
};

// The first multi-table name in table order that `text` holds, as written.
std::optional<NameAt> firstMultiName(const PlaceholderTables& tables, std::string_view text) {
  for (const auto& m : tables.multi())
    if (const std::size_t pos = text.find(m.token); pos != std::string_view::npos) return NameAt{&m, pos};
  return std::nullopt;
}

}  // namespace

std::string expandPlaceholdersSingle(const PlaceholderTables& tables, std::string_view text) {
  std::string out(text);
  const auto& entries = tables.single();
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (out.find(entry->token) == std::string::npos) continue;
    const bool regex = out.starts_with(kRegexPrefix) || out.find(kRegexField) != std::string::npos;
    out = replaceAllNoCase(out, entry->token, regex ? escapeForRegex(entry->value) : entry->value);
  }
  return out;
}

std::vector<std::string> expandPlaceholdersMulti(const PlaceholderTables& tables, std::string_view text) {
  std::vector<std::string> texts{std::string(text)};
  std::vector<bool> holdsName{firstMultiName(tables, text).has_value()};
  for (;;) {
    std::size_t last = texts.size();
    while (last > 0 && !holdsName[last - 1]) --last;
    if (last == 0) break;
    const std::size_t index = last - 1;
    const std::string entry = std::move(texts[index]);
    texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(index));
    holdsName.erase(holdsName.begin() + static_cast<std::ptrdiff_t>(index));

    const NameAt name = *firstMultiName(tables, entry);
    const bool regex = entry.starts_with(kRegexPrefix);
    std::size_t room = kMaxMultiTexts - texts.size();
    for (const std::string& value : name.placeholder->values) {
      if (room-- == 0) break;
      std::string expanded = entry;
      expanded.replace(name.pos, name.placeholder->token.size(), regex ? escapeForRegex(value) : value);
      holdsName.push_back(firstMultiName(tables, expanded).has_value());
      texts.push_back(std::move(expanded));
    }
  }
  return texts;
}

}  // namespace kv::rules
