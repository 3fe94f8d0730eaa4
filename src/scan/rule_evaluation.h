// What the evaluators of rule kinds share: a rule's fields and origin, the
// expansions of its fields, pattern matching that logs its failures, and the
// capture list kept across a rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_evaluators.h"
#include "scan/fix_types.h"
#include "rules/pattern_match.h"
#include "scan/result_recipes.h"
#include "scan/scan_context.h"

namespace kv::scan {

// Field `index` of the rule; empty when the rule has fewer.
std::string ruleField(const rules::ParsedRule& rule, std::size_t index);

ResultSource resultSourceOf(const rules::RuleContext& rule);
// mtTarvex for detection files, mtUsageTracking for usage-track files.
TTarvexMainType mainTypeOf(rules::RuleFileGroup group);

// Whether the text holds a "<$" token.
bool hasPlaceholder(std::string_view text);
// A multi expansion of a text that names a placeholder, each text then given
// a single expansion; the text itself otherwise.
std::vector<std::string> multiExpansions(ScanContext& scan, std::string_view text);

// rules::matchPattern, with a regular expression that fails noted in the check log.
bool matches(ScanContext& scan, std::string_view pattern, std::string_view subject,
             std::vector<std::string>* captures = nullptr, rules::MatchMode defaultMode = rules::MatchMode::Wildcard);
// The same for a pattern made ready once for many subjects.
bool matches(ScanContext& scan, const rules::PatternMatcher& matcher, std::string_view subject,
             std::vector<std::string>* captures = nullptr);

// Around a rule whose captures must not outlive it except through its
// results: the list goes back to what it was before the rule, or to what it
// was when the rule's last result was accepted.
class CaptureKeeper {
 public:
  explicit CaptureKeeper(std::vector<std::string>& captures) : captures_(captures), kept_(captures) {}
  ~CaptureKeeper() { captures_ = std::move(kept_); }
  CaptureKeeper(const CaptureKeeper&) = delete;
  CaptureKeeper& operator=(const CaptureKeeper&) = delete;

  void resultAccepted() { kept_ = captures_; }

 private:
  std::vector<std::string>& captures_;
  std::vector<std::string> kept_;
};

}  // namespace kv::scan
