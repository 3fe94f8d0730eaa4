/*
 * Separates the size entries of an advanced parameter list from the other entries and tests file
 * sizes against them. takeSizeConditions splits the list and turns each entry that sizeCondition
 * recognizes into a test. It joins every other non-empty entry back into the rest. passes then
 * requires every collected test to hold.
 */
#include "scan/size_conditions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "rules/comma_text.h"

namespace kv::scan {
namespace {

struct SizeSuffix {
  std::string_view suffix;
  SizeCondition::Test test;
};
constexpr std::array<SizeSuffix, 4> kSuffixes = {{
    {"", SizeCondition::Test::Equal},
    {"!", SizeCondition::Test::NotEqual},
    {"<", SizeCondition::Test::AtMost},
    {">", SizeCondition::Test::AtLeast},
}};

std::optional<std::uint64_t> decimal(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be digits; an empty text, text with trailing letters such as "12k", and
  // numbers beyond 64 bits are all rejected.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// Example: "filesize<=1024" has "filesize<" before the "=", which leaves the suffix "<" and gives
// AtMost 1024. "size[file]>=10" is recognized only when both names are allowed. The prefixes are
// case-sensitive.
std::optional<SizeCondition> sizeCondition(std::string_view entry, SizeEntryNames names) {
  const auto equals = entry.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::string_view name = entry.substr(0, equals);
  if (name.starts_with("filesize"))
    name.remove_prefix(std::string_view("filesize").size());
  else if (names == SizeEntryNames::FileSizeAndSizeFile && name.starts_with("size[file]"))
    name.remove_prefix(std::string_view("size[file]").size());
  else
    return std::nullopt;
  const auto suffix = std::find_if(kSuffixes.begin(), kSuffixes.end(),
                                   [&](const SizeSuffix& known) { return known.suffix == name; });
  const auto bytes = decimal(entry.substr(equals + 1));
  if (suffix == kSuffixes.end() || !bytes) return std::nullopt;
  return SizeCondition{suffix->test, *bytes};
}

bool holds(const SizeCondition& condition, std::uint64_t size) {
  switch (condition.test) {
    case SizeCondition::Test::Equal:
      return size == condition.bytes;
    case SizeCondition::Test::NotEqual:
      return size != condition.bytes;
    case SizeCondition::Test::AtMost:
      return size <= condition.bytes;
    case SizeCondition::Test::AtLeast:
      return size >= condition.bytes;
  }
  // Reached only for a value outside the enumeration.
  return false;
}

}  // namespace

bool SizeConditions::passes(std::uint64_t size) const {
  // An empty list of conditions passes every size.
  return std::all_of(conditions.begin(), conditions.end(),
                     [size](const SizeCondition& condition) { return holds(condition, size); });
}

SizeConditions takeSizeConditions(std::string_view parameters, SizeEntryNames names) {
  SizeConditions taken;
  std::vector<std::string> rest;
  for (std::string& entry : rules::splitParameterList(parameters)) {
    if (auto condition = sizeCondition(entry, names))
      taken.conditions.push_back(*condition);
    else if (!entry.empty())
      rest.push_back(std::move(entry));
  }
  taken.rest = rules::joinParameterList(rest);
  return taken;
}

}  // namespace kv::scan
