// Processing one rule file line by line: product headers, skip counts, left-out
// products, parsing, dispatch to plug-ins and evaluators, and the report of
// unknown rules. One processor serves a whole scan (the capture list lives as
// long as it); every file starts with fresh per-file state.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "rules/build_checks.h"
#include "rules/include_errors_log.h"
#include "rules/parse_params.h"
#include "rules/plugin_registry.h"
#include "rules/rule_evaluators.h"
#include "rules/rule_scan_host.h"
#include "rules/rule_scan_state.h"

namespace kv::rules {

struct RuleFileProcessorOptions {
  std::filesystem::path dataFolder;  // holds "Logs/Include errors.log"
  std::string buildDate{kBuildDate};
  IncludeErrorsLog::Clock clock = [] { return std::chrono::system_clock::now(); };
};

class RuleFileProcessor {
 public:
  RuleFileProcessor(RuleScanHost& host, const RuleEvaluatorTable& evaluators,
                    const PlugInKindRegistry& plugins, RuleFileProcessorOptions options);

  // Processes the file's lines in order and returns the time it took. A
  // spyware file without collectors is not processed at all. A file that
  // cannot be read whole throws RuleFileError before any of its rules runs.
  std::chrono::steady_clock::duration processFile(const std::filesystem::path& file, TParseParams* collectors,
                                                  RuleFileGroup group);

  RuleScanState& state() { return state_; }

 private:
  struct FileRun;
  void processLine(FileRun& run, const std::string& text);
  void evaluateRule(FileRun& run, ParsedRule& rule);

  RuleScanHost& host_;
  const RuleEvaluatorTable& evaluators_;
  const PlugInKindRegistry& plugins_;
  RuleFileProcessorOptions options_;
  IncludeErrorsLog errorsLog_;
  RuleScanState state_;
};

}  // namespace kv::rules
