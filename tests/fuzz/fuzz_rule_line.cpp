// Any bytes as one line of a rule file: decoded, classified and parsed with
// captures and an environment, as the scan does it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/line_codec.h"
#include "rules/plugin_registry.h"
#include "rules/rule_dispatch.h"
#include "rules/rule_line.h"
#include "rules/rule_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  kv::rules::DecodeLine(text);
  const kv::rules::RuleLine line = kv::rules::classifyRuleLine(text);
  if (line.lineClass != kv::rules::RuleLine::Class::Rule) return 0;
  static const std::vector<std::string> captures = {"whole match", "group 1", ""};
  kv::rules::RuleParseInputs inputs;
  inputs.captures = &captures;
  inputs.environment = [] { return kv::rules::environmentFromText("X=1\nPATH=C:\\Windows\nEMPTY="); };
  const kv::rules::ParsedRule rule = kv::rules::parseRule(line, inputs);
  if (rule.givenFieldCount < 0 || static_cast<std::size_t>(rule.givenFieldCount) > rule.fields.size())
    __builtin_trap();
  static const kv::rules::PlugInKindRegistry noPlugIns;
  kv::rules::routeOf(rule, noPlugIns);
  return 0;
}
