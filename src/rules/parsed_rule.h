// One rule line cut into what the evaluators receive.
#pragma once

#include <string>
#include <vector>

namespace kv::rules {

inline constexpr std::string_view kInvalidBuildKind = "InvalidBuild";

struct ParsedRule {
  std::string kind;                 // "InvalidBuild" when the build conditions failed
  std::vector<std::string> fields;  // padded with empty fields for known kinds
  int givenFieldCount = 0;          // fields the line itself held
  std::string ruleId;
  int skipCount = 0;  // from "skipcount": rule lines to skip when the rule hits
};

}  // namespace kv::rules
