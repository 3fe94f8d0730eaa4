// What the program tells the advanced-check component about the target, as
// "name=value" lines: "WindowsVersion" and "IEVersion", each dotted numbers
// ("6.1.7601", "8.0.7601.17514"), empty when unknown; "AnsiCodePage", the
// code page of the target's 8-bit texts (shortcuts), 1252 when unknown.
// Unknown names and malformed lines are passed over.
#pragma once

#include <string>
#include <string_view>

namespace kv::rules {

struct TargetFacts {
  std::string windowsVersion;
  std::string ieVersion;
  unsigned ansiCodePage = 1252;
};

TargetFacts parseTargetFacts(std::string_view text);
std::string targetFactsText(const TargetFacts& facts);

}  // namespace kv::rules
