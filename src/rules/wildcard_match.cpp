#include "rules/wildcard_match.h"

#include "rules/ansi_case.h"

namespace kv::rules {

// Greedy walk that remembers the last "*" and retries from it on a mismatch:
// linear in practice, quadratic at worst, never exponential.
bool matchesWildcard(std::string_view pattern, std::string_view subject, CaseMode mode) {
  const auto same = [mode](char a, char b) {
    return mode == CaseMode::Sensitive ? a == b : foldAnsiCase(a) == foldAnsiCase(b);
  };
  std::size_t p = 0;
  std::size_t s = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t resumeAt = 0;
  while (s < subject.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], subject[s])))) {
      ++p;
      ++s;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = s;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      s = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace kv::rules
