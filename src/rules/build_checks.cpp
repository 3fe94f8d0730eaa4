/*
 * Takes build conditions and "skipcount" entries out of one parameter field of a rule, choosing
 * the field by the kind's table row. applyBuildChecks compares each condition's date with the
 * build date as strings and turns the rule into kInvalidBuildKind on any failure; takeSkipCount
 * stores a decimal count. Both split the field, drop the entries they consume and join the
 * remaining entries back in their order.
 */
#include "rules/build_checks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>

#include "rules/comma_text.h"
#include "rules/kind_registry.h"

namespace kv::rules {
namespace {

// Marks a field index the kind's row does not have.
constexpr int kNone = -1;

// What makes a build condition fail: the comparison of its date with ours.
// Dates are digit strings, which sort the same in every collation.
struct BuildCondition {
  std::string_view name;
  bool (*fails)(int comparison);  // comparison = date <=> build date
};

// Example with build date "20090310": "build<=20000101" compares "20000101" with it, the result is
// negative, so the rule fails.
constexpr std::array<BuildCondition, 4> kBuildConditions = {{
    {"build", [](int c) { return c != 0; }},
    {"build!", [](int c) { return c == 0; }},
    {"build>", [](int c) { return c > 0; }},
    {"build<", [](int c) { return c < 0; }},
}};

std::string_view entryName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// A bare "build" has an empty value, which sorts before any date.
std::string_view entryValue(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  return equals == std::string_view::npos ? std::string_view() : entry.substr(equals + 1);
}

// Only grows the field list; added fields are empty.
void padFields(ParsedRule& rule, int count) {
  if (static_cast<int>(rule.fields.size()) < count) rule.fields.resize(static_cast<std::size_t>(count));
}

// Walks the entries of one field from last to first; `consume` says whether
// an entry is taken out. The rest is written back.
void consumeEntries(std::string& field, const std::function<bool(std::string_view)>& consume) {
  // Rejoining may quote entries that hold commas or quotes.
  std::vector<std::string> entries = splitParameterList(field);
  std::vector<std::string> kept;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (!consume(*it)) kept.push_back(*it);
  std::reverse(kept.begin(), kept.end());
  field = joinParameterList(kept);
}

int parseDecimal(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text that is not wholly a decimal int, including empty or overflowing text, gives 0.
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

void applyBuildChecks(ParsedRule& rule, std::string_view buildDate) {
  const TValidTviCommand* row = findRuleKind(rule.kind);
  // Kinds without a row or without a build field keep their entries untouched.
  if (!row || row->buildParametersField == kNone) return;
  // Padding makes the field index valid even for a rule written with fewer fields.
  padFields(rule, std::max(row->maxFields, row->buildParametersField + 1));
  auto& field = rule.fields[static_cast<std::size_t>(row->buildParametersField)];
  consumeEntries(field, [&](std::string_view entry) {
    const auto condition = std::find_if(kBuildConditions.begin(), kBuildConditions.end(),
                                        [&](const BuildCondition& c) { return c.name == entryName(entry); });
    if (condition == kBuildConditions.end()) return false;
    // Every condition entry is removed whether it passes or fails; one failure makes the kind
    // invalid and later passes do not undo it.
    if (condition->fails(entryValue(entry).compare(buildDate))) rule.kind = kInvalidBuildKind;
    return true;
  });
}

void takeSkipCount(ParsedRule& rule) {
  // Reset first, so a rule without a skipcount entry reads 0.
  rule.skipCount = 0;
  const TValidTviCommand* row = findRuleKind(rule.kind);
  if (!row) return;
  const std::array<int, 3> candidates = {row->fileParametersField, row->registryParametersField,
                                         row->buildParametersField};
  // The first of the file, registry and build fields that the kind has is the only one searched.
  const auto index = std::find_if(candidates.begin(), candidates.end(), [](int i) { return i != kNone; });
  if (index == candidates.end()) return;
  padFields(rule, std::max(row->maxFields, *index + 1));
  auto& field = rule.fields[static_cast<std::size_t>(*index)];
  consumeEntries(field, [&](std::string_view entry) {
    if (entryName(entry) != "skipcount") return false;
    // Entries are walked from last to first, so with several skipcount entries the first one's
    // value is kept; all of them are removed.
    rule.skipCount = parseDecimal(entryValue(entry));
    return true;
  });
}

}  // namespace kv::rules
