/*
 * Turns a classified rule line into a ParsedRule. The ID is fixed from the raw fields before
 * anything is replaced, so captures and environment values never change it; then the text is split
 * and the build checks and skip count follow.
 */
#include "rules/rule_parser.h"

#include "rules/build_checks.h"
#include "rules/comma_text.h"
#include "rules/rule_id.h"

namespace kv::rules {
namespace {

constexpr std::string_view kEnvOpen = "<$ENV(";

}  // namespace

ParsedRule parseRule(const RuleLine& line, const RuleParseInputs& inputs) {
  ParsedRule rule;
  rule.kind = line.kind;
  rule.ruleId = line.prefixId ? *line.prefixId : computeRuleId(line.kind, line.rawFields);
  // Static, so the reference handed on stays valid when no captures are given.
  static const std::vector<std::string> kNoCaptures;
  std::string raw = replaceRegMatches(line.rawFields, inputs.captures ? *inputs.captures : kNoCaptures);
  if (inputs.environment && raw.find(kEnvOpen) != std::string::npos)
    if (const EnvironmentLookup lookup = inputs.environment())
      raw = replaceEnvironment(std::move(raw), lookup);
  rule.fields = splitCommaText(raw);
  // Counted before the build checks and the skip count are applied.
  rule.givenFieldCount = static_cast<int>(rule.fields.size());
  applyBuildChecks(rule, inputs.buildDate.empty() ? kBuildDate : inputs.buildDate);
  takeSkipCount(rule);
  return rule;
}

}  // namespace kv::rules
