/*
 * Matches subjects against rule patterns in one of six modes, picked by a prefix on the pattern or
 * by the caller's default. A PatternMatcher reads the prefix once. It either folds the pattern
 * text to the case mode or fetches a compiled regular expression from a process-wide cache shared
 * by all matchers. Each call folds the subject the same way and dispatches on the mode. Regular
 * expressions run under one shared match context that caps backtracking, depth and heap, so a
 * runaway pattern reports an error rather than stalling.
 */
#include "rules/pattern_match.h"

// Must come before the header so that it declares the 8-bit code-unit API used throughout.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/text_codec.h"

namespace kv::rules {

// Shared read-only between matchers through the cache; only `code` or `error` is meaningful.
struct CompiledExpression {
  std::unique_ptr<pcre2_code, void (*)(pcre2_code*)> code{nullptr, pcre2_code_free};
  std::string pattern;  // quoted, for messages
  std::string error;    // set when `code` is null
};

// Per-matcher buffer for match results, sized from the pattern so every group fits.
struct MatchSpace {
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data{nullptr, pcre2_match_data_free};
};

namespace {

struct ModePrefix {
  std::string_view text;
  MatchMode mode;
};
// Checked in this order and compared exactly; none is a prefix of another, so at most one can
// match.
constexpr std::array<ModePrefix, 5> kModePrefixes = {{
    {"<substr>", MatchMode::Substring},
    {"<wc>", MatchMode::Wildcard},
    {"<bool>", MatchMode::Boolean},
    {"<regexpr>", MatchMode::RegularExpression},
    {"<bm>", MatchMode::FastSubstring},
}};

// Subjects come from an infected disk: a pattern that backtracks without end
// over them must give up, not stall the scan.
constexpr std::uint32_t kMatchLimit = 1'000'000;
constexpr std::uint32_t kDepthLimit = 100'000;
// The heap limit is given in KiB, so this allows 64 MiB per match.
constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;
// Patterns rebuilt from earlier captures can be new on every value, so the
// cache of compiled patterns is bounded.
constexpr std::size_t kMaxCachedPatterns = 1024;

struct MatchContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

// A negative length means the code is unknown or the message did not fit; the numeric code is
// reported instead.
std::string pcre2Message(int code) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  const int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
  if (length < 0) return "PCRE2 error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
}

std::string quoted(std::string_view pattern) { return "regular expression \"" + std::string(pattern) + "\""; }

std::shared_ptr<const CompiledExpression> compile(std::string_view pattern, bool caseless) {
  auto out = std::make_shared<CompiledExpression>();
  out->pattern = quoted(pattern);
  int error = 0;
  PCRE2_SIZE offset = 0;
  // With MATCH_INVALID_UTF, subjects holding malformed UTF-8 are still searched rather than
  // rejected.
  const std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (caseless ? PCRE2_CASELESS : 0u);
  out->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                &offset, nullptr));
  // A failed compile is cached too, so a bad pattern reports its error on every use without being
  // recompiled.
  if (!out->code) out->error = out->pattern + " at offset " + std::to_string(offset) + ": " + pcre2Message(error);
  return out;
}

// Compiled patterns by case mode and text, shared between threads: the
// compiled code is only read while matching.
class PatternCache {
 public:
  std::shared_ptr<const CompiledExpression> get(std::string_view pattern, bool caseless) {
    // The case mode is the key's first character, so the same text compiled with and without
    // CASELESS is cached separately.
    std::string key(1, caseless ? 'i' : 's');
    key += pattern;
    {
      const std::lock_guard lock(mutex_);
      if (auto it = patterns_.find(key); it != patterns_.end()) return it->second;
    }
    // Compiles outside the lock; two threads may compile the same pattern, and try_emplace keeps
    // the first one stored so both receive the same object.
    auto compiled = compile(pattern, caseless);
    const std::lock_guard lock(mutex_);
    // When full, the whole cache is dropped; matchers already holding an expression keep it
    // through their shared pointer.
    if (patterns_.size() >= kMaxCachedPatterns) patterns_.clear();
    return patterns_.try_emplace(std::move(key), std::move(compiled)).first->second;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const CompiledExpression>> patterns_;
};

PatternCache& patternCache() {
  static PatternCache cache;
  return cache;
}

// One context for every thread: pcre2_match only reads it.
pcre2_match_context* limitedContext() {
  // Built once, on first use, by thread-safe static initialisation; the limits then apply to every
  // regular-expression match.
  static const std::unique_ptr<pcre2_match_context, MatchContextFree> context = [] {
    std::unique_ptr<pcre2_match_context, MatchContextFree> made(pcre2_match_context_create(nullptr));
    if (!made) throw std::bad_alloc();
    pcre2_set_match_limit(made.get(), kMatchLimit);
    pcre2_set_depth_limit(made.get(), kDepthLimit);
    pcre2_set_heap_limit(made.get(), kHeapLimitKiB);
    return made;
  }();
  return context.get();
}

MatchOutcome matchRegularExpression(const CompiledExpression& compiled, pcre2_match_data* match,
                                    std::string_view subject, std::vector<std::string>* captures) {
  const int rc = pcre2_match(compiled.code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                             match, limitedContext());
  // No match is a plain false with no error; any other negative code, such as a limit being hit,
  // becomes the error text.
  if (rc == PCRE2_ERROR_NOMATCH) return {};
  if (rc < 0) return {false, compiled.pattern + " gave up: " + pcre2Message(rc)};
  if (captures) {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match);
    const std::uint32_t groups = pcre2_get_ovector_count(match);
    captures->clear();
    for (std::uint32_t i = 0; i < groups; ++i) {
      const PCRE2_SIZE start = ovector[2 * i];
      const PCRE2_SIZE end = ovector[2 * i + 1];
      // An unset group has both offsets PCRE2_UNSET, so it is stored as an empty string.
      captures->emplace_back(start == PCRE2_UNSET ? std::string_view() : subject.substr(start, end - start));
    }
  }
  return {true, {}};
}

std::string folded(std::string_view text, rules::CaseMode caseMode) {
  return caseMode == rules::CaseMode::Insensitive ? platform::foldCase(text) : std::string(text);
}

// An empty needle is found nowhere: a rule whose placeholder expanded to
// nothing must not report every value it looks at.
bool contains(std::string_view haystack, std::string_view needle) {
  return !needle.empty() && haystack.find(needle) != std::string_view::npos;
}

// The searcher is rebuilt for each call, so its table is made per subject.
bool containsFast(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return false;
  const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  return std::search(haystack.begin(), haystack.end(), searcher) != haystack.end();
}

struct BooleanToken {
  std::string text;
  bool quoted = false;  // a quoted word is a term, never an operator
};

// Terms split at blanks; a double-quoted stretch (quotes removed) is one.
std::vector<BooleanToken> booleanTokens(std::string_view expression) {
  std::vector<BooleanToken> tokens;
  BooleanToken current;
  bool inQuotes = false;
  const auto finish = [&] {
    if (!current.text.empty()) tokens.push_back(std::move(current));
    current = {};
  };
  for (char c : expression) {
    if (c == '"') {
      inQuotes = !inQuotes;
      current.quoted = true;
    } else if (c == ' ' && !inQuotes) {
      finish();
    } else {
      current.text += c;
    }
  }
  finish();
  return tokens;
}

// Left to right without precedence, starting from false. An operator acts on
// the term after it, so operators at the end have nothing to act on.
bool matchesBoolean(std::string_view expression, std::string_view subject, rules::CaseMode caseMode) {
  // Example: "x AND y OR z" against a subject holding x and z only: x gives true, AND y gives true
  // && false = false, and OR z gives true.
  bool result = false;
  bool first = true;
  bool negated = false;
  bool joinAnd = false;
  for (const auto& token : booleanTokens(expression)) {
    if (!token.quoted && platform::equalsNoCase(token.text, "NOT")) {
      negated = true;
    } else if (!token.quoted && platform::equalsNoCase(token.text, "AND")) {
      joinAnd = true;
    } else if (!token.quoted && platform::equalsNoCase(token.text, "OR")) {
      joinAnd = false;
    } else {
      // NOT flips the finding for the next term only, so "NOT a" is true for a subject without a.
      const bool found = contains(subject, folded(token.text, caseMode)) != negated;
      // An AND before the first term is ignored because that term is combined with the starting
      // false by OR.
      result = (joinAnd && !first) ? (result && found) : (result || found);
      first = false;
      negated = false;
      joinAnd = false;
    }
  }
  return result;
}

}  // namespace

// Returns the default mode with the whole pattern when no prefix matches.
PatternParts splitModePrefix(std::string_view pattern, MatchMode defaultMode) {
  for (const auto& prefix : kModePrefixes)
    if (pattern.starts_with(prefix.text)) return {prefix.mode, pattern.substr(prefix.text.size())};
  return {defaultMode, pattern};
}

PatternMatcher::PatternMatcher(std::string_view pattern, const MatchOptions& options)
    : caseMode_(options.caseMode) {
  const auto [mode, text] = splitModePrefix(pattern, options.defaultMode);
  mode_ = mode;
  // If compiling failed, no match space is made, and every call returns the stored error before
  // touching it.
  if (mode == MatchMode::RegularExpression) {
    expression_ = patternCache().get(text, caseMode_ == rules::CaseMode::Insensitive);
    if (expression_->code) {
      space_ = std::make_unique<MatchSpace>();
      space_->data.reset(pcre2_match_data_create_from_pattern(expression_->code.get(), nullptr));
      if (!space_->data) throw std::bad_alloc();
    }
  } else {
    // Boolean text stays unfolded because matchesBoolean must still see its operators and quotes;
    // it folds each term as it evaluates it.
    text_ = mode == MatchMode::Boolean ? std::string(text) : folded(text, caseMode_);
  }
}

PatternMatcher::PatternMatcher(PatternMatcher&&) noexcept = default;
PatternMatcher& PatternMatcher::operator=(PatternMatcher&&) noexcept = default;
PatternMatcher::~PatternMatcher() = default;

MatchOutcome PatternMatcher::operator()(std::string_view subject, std::vector<std::string>* captures) const {
  if (mode_ == MatchMode::RegularExpression) {
    if (!expression_->code) return {false, expression_->error};
    return matchRegularExpression(*expression_, space_->data.get(), subject, captures);
  }
  // The subject is folded once per call, in the same way the pattern text was folded in the
  // constructor.
  const std::string foldedSubject = folded(subject, caseMode_);
  switch (mode_) {
    case MatchMode::Exact:
      return {foldedSubject == text_, {}};
    case MatchMode::Wildcard:
      // Both sides are already folded, so the wildcard match itself runs case-sensitively.
      return {rules::matchesWildcard(text_, foldedSubject, rules::CaseMode::Sensitive), {}};
    case MatchMode::Substring:
      return {contains(foldedSubject, text_), {}};
    case MatchMode::FastSubstring:
      return {containsFast(foldedSubject, text_), {}};
    case MatchMode::Boolean:
      return {matchesBoolean(text_, foldedSubject, caseMode_), {}};
    case MatchMode::RegularExpression:
      break;
  }
  return {};
}

MatchOutcome matchPattern(std::string_view pattern, std::string_view subject, const MatchOptions& options,
                          std::vector<std::string>* captures) {
  // Builds a fresh matcher per call: the compiled expression still comes from the cache, but the
  // match space is allocated each time.
  return PatternMatcher(pattern, options)(subject, captures);
}

}  // namespace kv::rules
