// The rule kind registry: one row per documented rule kind, with its field
// counts, the indexes of its special fields and the texts for rule authors.
// The parser uses the counts and the parameter indexes (build checks and skip
// counts); the evaluators do not depend on it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kv::rules {

struct TValidTviCommand {
  std::string_view name;
  int minFields;
  int maxFields;  // the field list is padded to this count before build checks
  int fileNameField;
  int fileParametersField;
  int registryParametersField;
  int buildParametersField;
  int descriptionField;
  int reserved1;
  int reserved2;
  int classBits;
  std::string_view syntax;
  std::string_view example;
  std::string_view description;
  std::string_view category;  // "Files", "Registry", "Special File Formats", "Windows API"
};

inline constexpr std::size_t kRuleKindCount = 57;

std::span<const TValidTviCommand, kRuleKindCount> ruleKindRegistry();

// Exact, case-sensitive lookup; the last row of a name wins.
const TValidTviCommand* findRuleKind(std::string_view name);

}  // namespace kv::rules
