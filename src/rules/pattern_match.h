// Matching a name or a text against a rule pattern. A pattern may begin with a
// mode prefix ("<substr>", "<wc>", "<bool>", "<regexpr>", "<bm>"), removed
// before matching; without one the caller's default mode applies. Safe to
// call from several threads at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rules/wildcard_match.h"

namespace kv::rules {

enum class MatchMode {
  Exact,              // the subject equals the pattern; no prefix selects it
  Wildcard,           // "*" any run, "?" one byte, over the whole subject
  Substring,          // the subject contains the pattern
  Boolean,            // terms joined by NOT, AND and OR, left to right
  RegularExpression,  // Perl-compatible, found anywhere in the subject
  FastSubstring,      // as Substring, searched with Boyer-Moore-Horspool
};

struct PatternParts {
  MatchMode mode;
  std::string_view text;  // the pattern without its prefix
};
// The mode a pattern's prefix selects (prefixes compared exactly).
PatternParts splitModePrefix(std::string_view pattern, MatchMode defaultMode);

struct MatchOptions {
  MatchMode defaultMode = MatchMode::Wildcard;
  rules::CaseMode caseMode = rules::CaseMode::Insensitive;
};

struct MatchOutcome {
  bool matched = false;
  // Why a regular expression decided nothing: it does not compile, or the
  // match ran past its limits. Empty otherwise.
  std::string error;

  explicit operator bool() const { return matched; }
};

struct CompiledExpression;
struct MatchSpace;

// One pattern made ready for many subjects: its prefix read, its text folded
// and a regular expression compiled once. A matcher keeps its own match
// space, so each thread needs its own matcher.
class PatternMatcher {
 public:
  explicit PatternMatcher(std::string_view pattern, const MatchOptions& options = {});
  PatternMatcher(PatternMatcher&&) noexcept;
  PatternMatcher& operator=(PatternMatcher&&) noexcept;
  ~PatternMatcher();

  // Texts are UTF-8. An empty substring pattern is found nowhere. A
  // successful regular-expression match replaces `captures` (when given) by
  // every group of the pattern, group 0 first, unset groups empty; any other
  // outcome leaves it unchanged.
  [[nodiscard]] MatchOutcome operator()(std::string_view subject, std::vector<std::string>* captures = nullptr) const;

 private:
  MatchMode mode_;
  CaseMode caseMode_;
  std::string text_;  // folded as the case mode asks, except for Boolean and regular expressions
  std::shared_ptr<const CompiledExpression> expression_;
  std::unique_ptr<MatchSpace> space_;  // for a regular expression
};

// PatternMatcher for one subject.
[[nodiscard]] MatchOutcome matchPattern(std::string_view pattern, std::string_view subject,
                                        const MatchOptions& options = {},
                                        std::vector<std::string>* captures = nullptr);

}  // namespace kv::rules
