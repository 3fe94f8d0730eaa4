// The scan side of the rule-file processor, as much as a registry benchmark
// needs: placeholders expanded over the target's tables, no advanced-check
// component (so every advanced check passes), and a tally of what happened.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows_target.h"
#include "rules/placeholder_expansion.h"
#include "rules/plugin_registry.h"
#include "rules/rule_evaluators.h"
#include "rules/rule_scan_host.h"
#include "scan/evaluator_families.h"
#include "scan/file_scan_state.h"
#include "scan/scan_context.h"
#include "scan/system_scan_state.h"

namespace kv::bench {

class BenchScanHost : public rules::RuleScanHost {
 public:
  explicit BenchScanHost(const rules::PlaceholderTables& tables) : tables_(tables) {}

  void ruleDone(std::string_view, const rules::ParsedRule&, std::string_view, bool countsForProgress) override {
    if (countsForProgress) ++rulesEvaluated;
  }
  void lineError(std::string_view title, std::string_view text) override {
    problems.push_back(std::string(title) + ": " + std::string(text));
  }
  void includeFileWarning(std::string_view text) override { problems.emplace_back(text); }

  std::string expandSingle(std::string_view path) override { return rules::expandPlaceholdersSingle(tables_, path); }
  bool advancedCheck(std::string_view, std::string_view) override { return true; }

  std::size_t rulesEvaluated = 0;
  std::vector<std::string> problems;  // line errors and unknown-rule warnings

 private:
  const rules::PlaceholderTables& tables_;
};

// The scan side the evaluators see: every user hive of the target, its
// placeholder tables, every result accepted.
inline scan::ScanContext benchScanContext(const platform::WindowsTarget& target,
                                          const rules::PlaceholderTables& tables, scan::TMyScanResultsList& results) {
  return {
      .target = target,
      .scope = {target.registry().subkeys(platform::RegRoot::Users, ""), {}, target.is64Bit()},
      .results = results,
      .uncheckedProducts = {},
      .expandSingle = [&tables](std::string_view text) { return rules::expandPlaceholdersSingle(tables, text); },
      .expandMulti = [&tables](std::string_view text) { return rules::expandPlaceholdersMulti(tables, text); },
      .offer = [](scan::TMyScanResult&) { return true; },
      .note = [](std::string_view) {},
  };
}

// The evaluators wired as the scan thread wires them, over a target: the
// parts refer to each other, so they stay where they were made.
struct BenchScanParts {
  BenchScanParts(const platform::WindowsTarget& target, const rules::PlaceholderTables& tables)
      : context(benchScanContext(target, tables, results)),
        fileState(target.drives()),
        evaluators(scan::scanEvaluators(context, systemState, fileState)) {}
  BenchScanParts(const BenchScanParts&) = delete;
  BenchScanParts& operator=(const BenchScanParts&) = delete;

  scan::TMyScanResultsList results;
  scan::ScanContext context;
  scan::SystemScanState systemState;
  scan::FileScanState fileState;
  const rules::RuleEvaluatorTable evaluators;
  const rules::PlugInKindRegistry plugins;
};

}  // namespace kv::bench
