/*
 * Builds and serialises the placeholder value tables. Every add path validates the token, passes
 * the value through storable and normalisePlaceholderValue, and then appends it to the single list
 * or inserts it into a sorted multi list. Each multi name also has a parallel vector of
 * case-folded keys, so a binary search on folded text finds a value's position and its duplicates
 * while the original spelling is what gets stored. toText and fromText share a line format, and
 * fromText parses through the same add methods, so text input is held to the same rules.
 */
#include "rules/placeholder_tables.h"

#include <algorithm>
#include <stdexcept>

#include "platform/text_codec.h"

namespace kv::rules {
namespace {

constexpr std::string_view kSingleSection = "[Single]";
constexpr std::string_view kMultiSection = "[Multi]";
// The length is given explicitly so the NUL byte is part of the set; a plain literal would end at
// it.
constexpr std::string_view kNotInValues = std::string_view("<>\r\n\0", 5);

bool isToken(std::string_view token) {
  if (token.size() < 4 || !token.starts_with("<$") || !token.ends_with('>')) return false;
  // Only the text between "<$" and the final ">" is checked: "<$WINDIR>" passes, while "<$A=B>"
  // fails and "<$>" is too short. The ban on '=' is what lets fromText split a line at its first
  // '='.
  return token.substr(2, token.size() - 3).find_first_of(std::string_view("<>=\r\n\0", 6)) == std::string_view::npos;
}

void requireToken(std::string_view token) {
  if (!isToken(token)) throw std::invalid_argument("not a location placeholder: \"" + std::string(token) + "\"");
}

// The stored form of a value; empty when it is not to be stored.
std::string storable(std::string_view value) {
  // A value that fails the character check becomes empty, the same as a value that normalises to
  // nothing, so callers only need to test for empty.
  if (value.find_first_of(kNotInValues) != std::string_view::npos) return {};
  return normalisePlaceholderValue(value);
}

}  // namespace

std::string normalisePlaceholderValue(std::string_view value) {
  std::size_t lead = 0;
  while (lead < value.size() && value[lead] == '\\') ++lead;
  std::string out(std::min<std::size_t>(lead, 2), '\\');
  for (std::size_t i = lead; i < value.size(); ++i)
    if (value[i] != '\\' || out.empty() || out.back() != '\\') out += value[i];
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

void PlaceholderTables::addSingle(std::string_view token, std::string_view value) {
  requireToken(token);
  std::string stored = storable(value);
  if (!stored.empty()) single_.push_back({std::string(token), std::move(stored)});
}

std::size_t PlaceholderTables::multiIndex(std::string_view token) const {
  const auto found = std::find_if(multi_.begin(), multi_.end(),
                                  [&](const MultiPlaceholder& m) { return platform::equalsNoCase(m.token, token); });
  // Returns multi_.size() when the token is absent; callers compare the result against that size.
  return static_cast<std::size_t>(found - multi_.begin());
}

void PlaceholderTables::addMultiName(std::string_view token) {
  requireToken(token);
  // Names match without regard to case, so "<$windir>" after "<$WINDIR>" is ignored. foldedValues_
  // grows together with multi_, which keeps their indices aligned.
  if (multiIndex(token) < multi_.size()) return;
  multi_.push_back({std::string(token), {}});
  foldedValues_.emplace_back();
}

void PlaceholderTables::addMulti(std::string_view token, std::string_view value) {
  addMultiName(token);
  std::string stored = storable(value);
  if (stored.empty()) return;
  // Looked up again because addMultiName may just have appended the name.
  const std::size_t index = multiIndex(token);
  std::vector<std::string>& folded = foldedValues_[index];
  std::string key = platform::foldCase(stored);
  // Binary search is valid because folded is kept sorted, and inserting at the same offset into
  // values keeps both vectors in the same order. A value equal after folding is dropped, so the
  // first spelling added is the one kept.
  const auto at = std::lower_bound(folded.begin(), folded.end(), key);
  if (at != folded.end() && *at == key) return;
  std::vector<std::string>& values = multi_[index].values;
  values.insert(values.begin() + (at - folded.begin()), std::move(stored));
  folded.insert(at, std::move(key));
}

const std::vector<std::string>* PlaceholderTables::multiValues(std::string_view token) const {
  const std::size_t index = multiIndex(token);
  return index < multi_.size() ? &multi_[index].values : nullptr;
}

std::string PlaceholderTables::toText() const {
  std::string text = std::string(kSingleSection) + "\n";
  // Values never hold line breaks, and tokens never hold '=', so each entry fits on one line and
  // parses back the same.
  for (const SingleEntry& e : single_) text += e.token + "=" + e.value + "\n";
  text += std::string(kMultiSection) + "\n";
  for (const MultiPlaceholder& m : multi_) {
    // A name without values is written alone, so fromText restores it through addMultiName.
    if (m.values.empty()) text += m.token + "\n";
    for (const std::string& v : m.values) text += m.token + "=" + v + "\n";
  }
  return text;
}

PlaceholderTables PlaceholderTables::fromText(std::string_view text) {
  PlaceholderTables tables;
  enum class Section { None, Single, Multi } section = Section::None;
  std::size_t lineNumber = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    // Accepts CRLF text as well as LF.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    auto fail = [&](std::string_view what) {
      throw std::invalid_argument("location placeholder tables, line " + std::to_string(lineNumber) + ": " +
                                  std::string(what));
    };
    if (line == kSingleSection || line == kMultiSection) {
      section = line == kSingleSection ? Section::Single : Section::Multi;
      continue;
    }
    // Split at the first '=': the token cannot contain one, but the value may. For example,
    // "<$X>=a=b" stores "a=b".
    const std::size_t equals = line.find('=');
    const std::string_view token = line.substr(0, equals);
    if (section == Section::None) fail("an entry before the first section");
    if (!isToken(token)) fail("\"" + std::string(token) + "\" is not a location placeholder");
    if (section == Section::Single) {
      if (equals == std::string_view::npos) fail("an entry of the single table without \"=\"");
      tables.addSingle(token, line.substr(equals + 1));
    } else if (equals == std::string_view::npos) {
      tables.addMultiName(token);
    } else {
      tables.addMulti(token, line.substr(equals + 1));
    }
  }
  return tables;
}

}  // namespace kv::rules
