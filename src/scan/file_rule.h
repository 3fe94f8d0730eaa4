// One rule of a file kind being evaluated: its fields, the advanced check of
// the files it finds, and the file results it reports, with the capture list
// kept the way every rule keeps it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_evaluators.h"
#include "scan/result_recipes.h"
#include "scan/rule_evaluation.h"

namespace kv::scan {

class FileRule {
 public:
  FileRule(ScanContext& scan, rules::RuleContext& rule)
      : scan_(scan), rule_(rule), source_(resultSourceOf(rule)), captures_(rule.state.captures) {}

  ScanContext& scan() { return scan_; }
  rules::RuleContext& context() { return rule_; }
  std::string field(std::size_t index) const { return ruleField(rule_.rule, index); }
  std::vector<std::string>& captures() { return rule_.state.captures; }
  const ResultSource& source() const { return source_; }
  TTarvexMainType mainType() const { return mainTypeOf(rule_.group); }

  // An empty parameter list asks nothing and passes.
  bool advancedCheck(std::string_view path, std::string_view parameters) {
    return parameters.empty() || rule_.host.advancedCheck(path, parameters);
  }

  // A result of this rule's product and file; true when the scan took it.
  bool report(FileResultFields fields) {
    fields.mainType = mainType();
    if (!addFileResult(scan_, source_, fields)) return false;
    hit();
    return true;
  }
  // A result reported another way (result lines) was taken.
  void hit() {
    rule_.state.hit = true;
    captures_.resultAccepted();
  }

 private:
  ScanContext& scan_;
  rules::RuleContext& rule_;
  ResultSource source_;
  CaptureKeeper captures_;
};

}  // namespace kv::scan
