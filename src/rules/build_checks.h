// The parser's two steps on a rule's parameter fields: the build conditions
// ("build", "build!", "build>", "build<"), which can turn the rule into the
// inert kind "InvalidBuild", and "skipcount", which sets how many rule lines a
// hit skips. Both remove the entries they consume.
#pragma once

#include <string_view>

#include "rules/parsed_rule.h"

namespace kv::rules {

// The build date the rules are compared with.
inline constexpr std::string_view kBuildDate = "20090310";

void applyBuildChecks(ParsedRule& rule, std::string_view buildDate = kBuildDate);
void takeSkipCount(ParsedRule& rule);

}  // namespace kv::rules
