// The rule kind registry: one row per documented rule kind, with its field
// counts, the indexes of its special fields, the texts for rule authors and
// whether this system evaluates it. The parser uses the counts and the
// parameter indexes (build checks and skip counts); the dispatcher uses the
// evaluation columns. Adding a kind adds its row here and its evaluator to
// the file of its family.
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
  // The number of fields a rule needs to be evaluated at all; 0 for a kind
  // that is documented only and left to plug-ins. A rule with fewer fields
  // is reported as unknown (unless a plug-in claims the kind).
  int atLeast;
  // Read now, evaluated after all rule files (COM passes, download folders);
  // such rules do not advance the progress count when read.
  bool deferred;
};

std::span<const TValidTviCommand> ruleKindRegistry();

// Exact, case-sensitive lookup; the last row of a name wins.
const TValidTviCommand* findRuleKind(std::string_view name);

// The row of a kind this system evaluates (atLeast > 0), else null.
const TValidTviCommand* findEvaluatedKind(std::string_view name);

}  // namespace kv::rules
