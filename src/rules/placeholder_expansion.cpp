#include "rules/placeholder_expansion.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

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

// Names compared without regard to case; tokens are ASCII, so a byte-wise
// folding is safe on UTF-8 text.
struct FoldedHash {
  std::size_t operator()(std::string_view name) const {
    std::size_t hash = 0;
    for (char c : name) hash = hash * 131 + static_cast<unsigned char>(foldAscii(c));
    return hash;
  }
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return foldAscii(x) == foldAscii(y); });
  }
};

// A "<$...>" of the text.
struct TokenAt {
  std::size_t pos;
  std::size_t size;
};

// Every "<$...>" of the text, left to right, in one pass: a name holds
// neither "<" nor ">", so two cannot overlap and every character is looked
// at a bounded number of times.
std::vector<TokenAt> tokensIn(std::string_view text) {
  std::vector<TokenAt> tokens;
  std::size_t at = text.find("<$");
  while (at != std::string_view::npos) {
    const std::size_t end = text.find_first_of("<>", at + 2);
    if (end == std::string_view::npos) break;
    if (text[end] == '>') {
      tokens.push_back({at, end + 1 - at});
      at = text.find("<$", end + 1);
    } else {
      at = text.find("<$", end);
    }
  }
  return tokens;
}

std::string_view tokenText(std::string_view text, const TokenAt& token) { return text.substr(token.pos, token.size); }

// The values are put in as they are, never searched again: a path of the
// target cannot bring in more placeholders or make the text grow by rounds.
std::string withValues(std::string_view text, const std::vector<TokenAt>& tokens,
                       const std::vector<const std::string*>& values) {
  std::size_t size = text.size();
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (values[i]) size += values[i]->size();
  std::string out;
  out.reserve(size);
  std::size_t copied = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!values[i]) continue;
    out.append(text, copied, tokens[i].pos - copied);
    out += *values[i];
    copied = tokens[i].pos + tokens[i].size;
  }
  out.append(text, copied);
  return out;
}

}  // namespace

std::string expandPlaceholdersSingle(const PlaceholderTables& tables, std::string_view text) {
  const std::vector<TokenAt> tokens = tokensIn(text);
  if (tokens.empty()) return std::string(text);
  // An entry applies when its name is written exactly so in the text; it
  // then takes every spelling of the name. Of two entries of a name the
  // later wins.
  std::unordered_set<std::string_view> written;
  for (const TokenAt& token : tokens) written.insert(tokenText(text, token));
  const bool regex = text.starts_with(kRegexPrefix) || text.find(kRegexField) != std::string_view::npos;
  std::unordered_map<std::string_view, std::string, FoldedHash, FoldedEqual> valueOf;
  for (const auto& entry : tables.single())
    if (written.count(entry.token)) valueOf[entry.token] = regex ? escapeForRegex(entry.value) : entry.value;
  std::vector<const std::string*> values;
  values.reserve(tokens.size());
  for (const TokenAt& token : tokens) {
    const auto found = valueOf.find(tokenText(text, token));
    values.push_back(found == valueOf.end() ? nullptr : &found->second);
  }
  return withValues(text, tokens, values);
}

std::vector<std::string> expandPlaceholdersMulti(const PlaceholderTables& tables, std::string_view text) {
  // Names are found as written; each occurrence takes every value on its own.
  std::unordered_map<std::string_view, std::size_t> nameIndex;
  for (std::size_t i = 0; i < tables.multi().size(); ++i) nameIndex.emplace(tables.multi()[i].token, i);
  std::vector<TokenAt> slots;
  std::vector<std::size_t> names;
  for (const TokenAt& token : tokensIn(text)) {
    const auto found = nameIndex.find(tokenText(text, token));
    if (found == nameIndex.end()) continue;
    slots.push_back(token);
    names.push_back(found->second);
  }
  if (slots.empty()) return {std::string(text)};

  // Each name's values, escaped once when the text is a pattern.
  const bool regex = text.starts_with(kRegexPrefix);
  std::vector<std::vector<std::string>> escaped(tables.multi().size());
  std::vector<const std::vector<std::string>*> choices(slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::vector<std::string>& values = tables.multi()[names[i]].values;
    if (values.empty()) return {};
    std::vector<std::string>& own = escaped[names[i]];
    if (regex && own.empty())
      for (const std::string& value : values) own.push_back(escapeForRegex(value));
    choices[i] = regex ? &own : &values;
  }
  // The order of the texts: the occurrences are taken by name in table
  // order, then left to right; the last one taken runs through its values
  // in order, every earlier one from its last value to its first.
  std::vector<std::size_t> order(slots.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
  const auto valueAt = [&](std::size_t slot, std::size_t digit) {
    const std::vector<std::string>& values = *choices[slot];
    return &values[slot == order.back() ? digit : values.size() - 1 - digit];
  };

  std::vector<std::size_t> digit(slots.size(), 0);
  std::vector<const std::string*> values(slots.size());
  std::vector<std::string> texts;
  for (;;) {
    for (std::size_t i = 0; i < slots.size(); ++i) values[i] = valueAt(i, digit[i]);
    texts.push_back(withValues(text, slots, values));
    if (texts.size() == kMaxMultiTexts) break;
    std::size_t k = order.size();
    while (k > 0 && ++digit[order[k - 1]] == choices[order[k - 1]]->size()) digit[order[--k]] = 0;
    if (k == 0) break;
  }
  return texts;
}

}  // namespace kv::rules
