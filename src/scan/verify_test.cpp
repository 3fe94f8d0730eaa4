/*
 * Runs verify tests. parseVerifyText splits "name=data" into a negation flag, a subkey path, a
 * value name and the data. runVerifyTest records the original text, then calls runVerifyCondition,
 * which reads the tested key's values through the key cache. Each multi-expansion of the data is
 * tried against either the named value or every value whose name matches the pattern. On a pass,
 * the regex captures are refreshed. Info entries are written only when absent, except VerifyValue
 * under a name pattern and RemoveData.
 */
#include "scan/verify_test.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

#include "scan/extra_info.h"
#include "scan/rule_evaluation.h"

namespace kv::scan {
namespace {

using platform::RegValue;

constexpr std::string_view kRegexPrefix = "<regexpr>";
constexpr std::string_view kDoubledBackslash = "\\\\";

enum class DataType { String, Dword, Binary, Exists };

struct TypePrefix {
  std::string_view text;
  DataType type;
};
// The first prefix found wins, and data with no prefix is a string pattern. Any text after
// "exists:" is ignored.
constexpr std::array<TypePrefix, 4> kTypePrefixes = {{
    {"W=", DataType::Dword},
    {"dword:", DataType::Dword},
    {"B=", DataType::Binary},
    {"exists:", DataType::Exists},
}};

struct TypedData {
  DataType type = DataType::String;
  std::string_view text;  // without the type prefix
};

TypedData typedData(std::string_view data) {
  for (const auto& prefix : kTypePrefixes)
    if (data.starts_with(prefix.text)) return {prefix.type, data.substr(prefix.text.size())};
  return {DataType::String, data};
}

// A decimal number as the 32 bits a DWORD holds; negative numbers wrap as
// they do in a signed DWORD. Nullopt when the text is no such number.
std::optional<std::uint32_t> dwordNumber(std::string_view text) {
  // A 64-bit parse lets the whole signed and unsigned DWORD range be checked. For example, "-1"
  // and "4294967295" both give 0xFFFFFFFF, while "4294967296", "12a", "+1" and "" give nullopt.
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

bool isDword(const RegValue& value) {
  return value.type == platform::REG_DWORD_T || value.type == platform::REG_DWORD_BIG_ENDIAN_T;
}

bool isString(const RegValue& value) {
  return value.type == platform::REG_SZ_T || value.type == platform::REG_EXPAND_SZ_T;
}

// The first four bytes, little-endian; a shorter value counts as padded with
// zeros, the way a one-byte "B=" value the fix writes reads back.
std::uint32_t firstFourBytes(const std::vector<std::uint8_t>& data) {
  std::uint32_t number = 0;
  // For example, {0x01} gives 1, and {1, 2, 3, 4, 5} gives 0x04030201.
  for (std::size_t i = 0; i < data.size() && i < 4; ++i) number |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  return number;
}

bool dataMatches(VerifyTools& tools, const RegValue& value, std::string_view data) {
  const TypedData typed = typedData(data);
  switch (typed.type) {
    case DataType::Exists:
      // The value was already found by name, so existence alone passes.
      return true;
    case DataType::Dword: {
      const auto wanted = dwordNumber(typed.text);
      const auto actual = platform::regDataAsNumber(value);
      // The value must have a DWORD type, and its number cut to 32 bits must equal the wanted one.
      return wanted && isDword(value) && actual && static_cast<std::uint32_t>(*actual) == *wanted;
    }
    case DataType::Binary: {
      const auto wanted = dwordNumber(typed.text);
      // Raw bytes are compared, so a DWORD value's stored bytes can match a "B=" test too.
      return wanted && (value.type == platform::REG_BINARY_T || isDword(value)) &&
             firstFourBytes(value.data) == *wanted;
    }
    case DataType::String:
      break;
  }
  if (!isString(value)) return false;
  const std::string text = platform::regDataAsString(value.data);
  // An empty pattern matches only an empty string. Otherwise the match stores its groups in the
  // shared captures.
  if (typed.text.empty()) return text.empty();
  return matches(tools.scan, typed.text, text, &tools.captures);
}

// "<regexpr>" and the like at the start of a name part.
std::string_view modePrefix(std::string_view name) {
  // For example, "<regexpr>Run" gives "<regexpr>", while "<abc" has no closing bracket and gives
  // "".
  if (!name.starts_with('<')) return {};
  const auto close = name.find('>');
  return close == std::string_view::npos ? std::string_view() : name.substr(0, close + 1);
}

std::string collapsedBackslashes(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    out += path[i];
    if (path.substr(i).starts_with(kDoubledBackslash)) ++i;
  }
  return out;
}

std::string keyOfTest(const VerifyCondition& condition, const VerifyPlace& place) {
  if (condition.subPath.empty()) return place.key;
  // A path starting with a backslash is joined to the installation's base, and any other path to
  // the found key itself.
  if (condition.subPath.starts_with('\\')) return joinKey(place.base, condition.subPath);
  return joinKey(place.key, condition.subPath);
}

// The captures of the passing value's own match, name first, so
// that nothing tested before it leaves its groups behind.
void refreshCaptures(VerifyTools& tools, const VerifyCondition& condition, const RegValue& passed,
                     std::string_view passedData, rules::NameValueList& info, VerifyPurpose purpose) {
  // This step runs only when the original test text held a regex somewhere.
  if (rules::valueOf(info, "VerifyValueBak").find(kRegexPrefix) == std::string::npos) return;
  if (condition.namePattern && condition.valueName.starts_with(kRegexPrefix))
    (void)matches(tools.scan, condition.valueName, passed.name, &tools.captures);
  if (!passedData.starts_with(kRegexPrefix) || !isString(passed)) return;
  // Only the first capture is stored as RemoveData.
  if (matches(tools.scan, passedData, platform::regDataAsString(passed.data), &tools.captures) &&
      purpose == VerifyPurpose::DataRemove && !tools.captures.empty())
    setInfo(info, "RemoveData", tools.captures.front());
}

}  // namespace

std::optional<VerifyCondition> parseVerifyText(std::string_view text) {
  // The split is at the first "=", so the data may hold more. For example, "Run=a=b" gives the
  // name "Run" and the data "a=b".
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  VerifyCondition condition;
  std::string_view name = text.substr(0, equals);
  condition.data = text.substr(equals + 1);
  // A "!" at either end negates the test. Both together still negate only once.
  if (name.starts_with('!')) {
    condition.negate = true;
    name.remove_prefix(1);
  }
  if (name.ends_with('!')) {
    condition.negate = true;
    name.remove_suffix(1);
  }
  const std::string_view prefix = modePrefix(name);
  const std::string_view rest = name.substr(prefix.size());
  const bool regex = prefix == kRegexPrefix;
  // A regex name uses a doubled backslash as its separator, since a single one can be a regex
  // escape.
  const std::string_view separator = regex ? kDoubledBackslash : std::string_view("\\");
  const auto last = rest.rfind(separator);
  if (last == std::string_view::npos) {
    // Without a separator the name is kept whole, prefix included, and the found key is tested.
    condition.valueName = name;
  } else {
    // The path keeps its trailing separator. For example, "Sub\Name" gives the subPath "Sub\" and
    // the valueName "Name". A regex name keeps its prefix on the value part.
    const std::string_view path = rest.substr(0, last + separator.size());
    condition.subPath = regex ? collapsedBackslashes(path) : std::string(path);
    condition.valueName = std::string(prefix) + std::string(rest.substr(last + separator.size()));
  }
  // Any name starting with "<" counts as a pattern, so a mode prefix always takes the scanning
  // branch.
  condition.namePattern =
      condition.valueName.find_first_of("*?") != std::string::npos || condition.valueName.starts_with('<');
  return condition;
}

bool runVerifyTest(VerifyTools& tools, std::string_view text, const VerifyPlace& place, rules::NameValueList& info,
                   VerifyPurpose purpose) {
  if (text.empty()) return true;
  const auto condition = parseVerifyText(text);
  // Text with no "=" fails even when negated.
  if (!condition) return false;
  setInfoIfAbsent(info, "VerifyValueBak", text);
  return runVerifyCondition(tools, *condition, place, info, purpose);
}

bool runVerifyCondition(VerifyTools& tools, const VerifyCondition& condition, const VerifyPlace& place,
                        rules::NameValueList& info, VerifyPurpose purpose) {
  setInfoIfAbsent(info, "VerifyValue", condition.valueName);
  setInfoIfAbsent(info, "VerifyData", condition.data);
  const std::vector<RegValue>* values = tools.keys.values(place.root, place.view, keyOfTest(condition, place));
  // A key that cannot be read fails before negation is applied.
  if (!values) return false;

  // The data can expand into several alternatives, and a value passes if any one of them matches.
  const std::vector<std::string> datas = multiExpansions(tools.scan, condition.data);
  std::string passedData;
  const auto passes = [&](const RegValue& value) {
    for (const std::string& data : datas)
      if (dataMatches(tools, value, data)) {
        passedData = data;
        return true;
      }
    return false;
  };

  const RegValue* passed = nullptr;
  if (!condition.namePattern) {
    const RegValue* value = findValue(*values, condition.valueName);
    if (value && passes(*value)) passed = value;
  } else {
    for (const RegValue& value : *values) {
      // Each name match overwrites VerifyValue. After a failed test it therefore holds the last
      // name tried.
      if (!matches(tools.scan, condition.valueName, value.name, &tools.captures)) continue;
      setInfo(info, "VerifyValue", value.name);
      if (passes(value)) {
        passed = &value;
        break;
      }
    }
  }
  if (passed) refreshCaptures(tools, condition, *passed, passedData, info, purpose);
  // The result is the pass flag flipped by negation. For example, no passing value with "!" gives
  // true.
  return (passed != nullptr) != condition.negate;
}

}  // namespace kv::scan
