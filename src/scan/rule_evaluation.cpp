/*
 * Helpers that every rule-kind evaluator calls. They read a field by index with an empty fallback,
 * and give the fileset, rule id and product a result is credited to. They also expand placeholders
 * and match patterns through the scan context. Both matches overloads end in the prepared-matcher
 * one, so a pattern given as text and a prepared matcher report their errors to the check log in
 * the same way.
 */
#include "scan/rule_evaluation.h"

namespace kv::scan {
namespace {

constexpr std::string_view kPlaceholderStart = "<$";

}  // namespace

std::string ruleField(const rules::ParsedRule& rule, std::size_t index) {
  return index < rule.fields.size() ? rule.fields[index] : std::string();
}

ResultSource resultSourceOf(const rules::RuleContext& rule) {
  return {filesetName(rule.ruleFile), rule.state.ruleId, rule.state.product};
}

TTarvexMainType mainTypeOf(rules::RuleFileGroup group) {
  return group == rules::RuleFileGroup::UsageTracks ? mtUsageTracking : mtTarvex;
}

bool hasPlaceholder(std::string_view text) { return text.find(kPlaceholderStart) != std::string_view::npos; }

// A text without "<$" skips both expansions and comes back as the only element, so callers can
// loop over the result either way.
std::vector<std::string> multiExpansions(ScanContext& scan, std::string_view text) {
  if (!hasPlaceholder(text)) return {std::string(text)};
  std::vector<std::string> texts = scan.expandMulti(text);
  // The program's own multi expansion leaves placeholders of the single
  // table alone; the tools component's does not.
  for (std::string& expanded : texts)
    if (hasPlaceholder(expanded)) expanded = scan.expandSingle(expanded);
  return texts;
}

bool matches(ScanContext& scan, std::string_view pattern, std::string_view subject, std::vector<std::string>* captures,
             rules::MatchMode defaultMode) {
  return matches(scan, rules::PatternMatcher(pattern, {.defaultMode = defaultMode}), subject, captures);
}

bool matches(ScanContext& scan, const rules::PatternMatcher& matcher, std::string_view subject,
             std::vector<std::string>* captures) {
  const rules::MatchOutcome outcome = matcher(subject, captures);
  // A pattern error does not stop the rule. It is noted when the context has a note callback, and
  // the outcome's matched flag is still returned.
  if (!outcome.error.empty() && scan.note) scan.note(outcome.error);
  return outcome.matched;
}

}  // namespace kv::scan
