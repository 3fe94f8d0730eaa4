// The class of one rule-file line after its optional prefixes are stripped:
// a product header, a rule, or anything else (comments, empty lines).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::rules {

struct RuleLine {
  enum class Class { ProductHeader, Rule, Other };
  Class lineClass = Class::Other;
  std::string productName;              // product headers: trimmed, cut before "|"
  std::string kind;                     // rules: text before the first ":"
  std::string rawFields;                // rules: text after the first ":"
  std::optional<std::string> prefixId;  // rules: the ID of a "0x" prefix
};

// Removes "##" and then "#%" together with the character after each, from a
// line longer than 3 characters.
std::string stripEncodingPrefixes(std::string line);

RuleLine classifyRuleLine(std::string line);

}  // namespace kv::rules
