// The two placeholders the parser replaces itself, before fields are split:
// regular-expression captures of earlier rules and the advanced-check
// component's environment variables. All other placeholders are expanded
// later, field by field. Both go once through the text and never search what
// they put in.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

// "<$REGMATCH0>" to "<$REGMATCH10>": capture n, or nothing when there are
// fewer captures.
std::string replaceRegMatches(std::string text, const std::vector<std::string>& captures);

// The value of an environment variable; empty when it is not set.
using EnvironmentLookup = std::function<std::string(std::string_view name)>;

// "<$ENV(" name ")>" by the variable's value. An "<$ENV(" that is not closed
// is dropped and the search goes on after it.
std::string replaceEnvironment(std::string text, const EnvironmentLookup& lookup);

// A lookup over an environment text of "name=value" lines (names compared
// without regard to case, the first line of a name wins).
EnvironmentLookup environmentFromText(std::string_view text);

}  // namespace kv::rules
