/*
 * Prints each rule line of one rule file as a tab-separated row of rule ID, product, kind and
 * given fields, and reports on standard error, in the form written to the include errors log and
 * stamped with the current time, each rule whose route is unknown. The product comes from the
 * latest product header above the rule, starting from the unknown product. Routing is asked with
 * an empty plug-in registry. The exit code is 1 when any rule was unknown.
 */
#include <iostream>

#include "commands.h"
#include "rules/include_errors_log.h"
#include "rules/include_file.h"
#include "rules/plugin_registry.h"
#include "rules/rule_dispatch.h"
#include "rules/rule_line.h"
#include "rules/rule_parser.h"
#include "rules/rule_scan_state.h"

namespace kvrules {

int checkCommand(const Args& args) {
  const std::filesystem::path file = singleExistingFile(args);
  const std::vector<std::string> lines = kv::rules::readRuleFileLines(file);

  const kv::rules::PlugInKindRegistry noPlugIns;
  std::string product{kv::rules::kUnknownProduct};
  int unknown = 0;
  for (const std::string& text : lines) {
    const kv::rules::RuleLine line = kv::rules::classifyRuleLine(text);
    if (line.lineClass == kv::rules::RuleLine::Class::ProductHeader) product = line.productName;
    if (line.lineClass != kv::rules::RuleLine::Class::Rule) continue;
    const kv::rules::ParsedRule rule = kv::rules::parseRule(line, {});
    // Only the first givenFieldCount fields are shown and reported.
    const std::vector<std::string> given(rule.fields.begin(), rule.fields.begin() + rule.givenFieldCount);
    std::string row = rule.ruleId + "\t" + product + "\t" + rule.kind;
    for (const std::string& field : given) row += "\t" + field;
    std::cout << forDisplay(row) << "\n";
    if (kv::rules::routeOf(rule, noPlugIns) == kv::rules::RuleRoute::Unknown) {
      ++unknown;
      const kv::rules::UnknownRule report{file.string(), product, given, rule.ruleId};
      std::cerr << forDisplay(kv::rules::formatIncludeError(report, std::chrono::system_clock::now()))
                << "\n";
    }
  }
  if (unknown > 0) {
    std::cerr << "kvrules: " << unknown << " rule" << (unknown == 1 ? "" : "s")
              << " of unknown kinds or with too few fields\n";
    return 1;
  }
  return 0;
}

}  // namespace kvrules
