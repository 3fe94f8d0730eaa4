// A rule line turned into kind, fields and rule ID: the rule ID from the "0x"
// prefix or the CRC-32, captures and environment variables put in, the fields
// split, then the build checks and the skip count taken.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "rules/parsed_rule.h"
#include "rules/rule_line.h"
#include "rules/rule_placeholders.h"

namespace kv::rules {

struct RuleParseInputs {
  const std::vector<std::string>* captures = nullptr;  // none: "<$REGMATCHn>" become empty
  // Asked only for lines that hold "<$ENV("; an empty lookup (no
  // environment offered) leaves them as written.
  std::function<EnvironmentLookup()> environment;
  std::string_view buildDate;
};

// `line` must be of class Rule.
ParsedRule parseRule(const RuleLine& line, const RuleParseInputs& inputs);

}  // namespace kv::rules
