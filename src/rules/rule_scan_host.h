// What processing a rule file needs from the scan that runs it: stop and
// leave-out decisions, status and progress, error reports, and the services
// of the other parts (placeholder expansion, advanced checks, the
// environment, result lines). The scan thread implements it.
#pragma once

#include <string>
#include <string_view>

#include "rules/parsed_rule.h"
#include "rules/rule_placeholders.h"

namespace kv::rules {

// Which rule files a file belongs to; the scan stamps its results with the
// matching main type.
enum class RuleFileGroup { Spyware, UsageTracks };

class RuleScanHost {
 public:
  virtual ~RuleScanHost() = default;

  // The per-item pause before each line.
  virtual void waitItemDelay() {}
  virtual bool stopRequested() const { return false; }
  virtual bool isProductLeftOut(std::string_view /*product*/) const { return false; }

  // A product header: show it as the status and advance the progress by one.
  virtual void productStarted(std::string_view /*product*/) {}
  // The current rule ID, empty between rules.
  virtual void ruleIdChanged(std::string_view /*ruleId*/) {}
  // After each evaluated rule; `countsForProgress` is false for deferred kinds.
  virtual void ruleDone(std::string_view /*ruleFile*/, const ParsedRule& /*rule*/,
                        std::string_view /*product*/, bool /*countsForProgress*/) {}

  // An error in one line (severity 2); the scan goes on with the next line.
  virtual void lineError(std::string_view /*title*/, std::string_view /*text*/) {}
  // After a file that had unknown rules; a silent scan shows nothing.
  virtual void includeFileWarning(std::string_view /*text*/) {}

  // The advanced-check component's environment, when it offers one.
  virtual EnvironmentLookup environment() { return {}; }
  // A path with its placeholders given a single expansion.
  virtual std::string expandSingle(std::string_view path) = 0;
  // The advanced check of a file (may be empty) against a parameter list.
  virtual bool advancedCheck(std::string_view path, std::string_view parameters) = 0;
  // Result lines returned by a plug-in, for the current product; true when
  // at least one result was added.
  virtual bool plugInResults(std::string_view /*lines*/, std::string_view /*product*/) { return false; }
};

}  // namespace kv::rules
