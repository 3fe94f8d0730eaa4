// Wildcard comparison: "*" stands for any run of characters (also none), "?"
// for exactly one; everything else must match the whole subject. An empty
// pattern therefore matches only an empty subject.
#pragma once

#include <string_view>

namespace kv::rules {

enum class CaseMode { Sensitive, Insensitive };

bool matchesWildcard(std::string_view pattern, std::string_view subject, CaseMode mode);

}  // namespace kv::rules
