// One rule of the COM, browser-extension, shortcut, autorun and system kinds
// being evaluated: its fields, the registry it reads (each key once, a key
// that cannot be read counting as absent) and the results it gives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"
#include "rules/rule_evaluators.h"
#include "scan/registry_key_cache.h"
#include "rules/pattern_match.h"
#include "scan/registry_locations.h"
#include "scan/result_recipes.h"
#include "scan/scan_context.h"

namespace kv::scan {

class SystemRule {
 public:
  SystemRule(ScanContext& scan, rules::RuleContext& rule);

  ScanContext& scan() { return scan_; }
  TTarvexMainType mainType() const { return mainType_; }
  const ResultSource& source() const { return source_; }
  // Marks the rule as having found something (after an accepted result).
  void hit() { rule_.state.hit = true; }
  std::string field(std::size_t index) const;
  std::size_t fieldCount() const { return rule_.rule.fields.size(); }
  RegistryKeyCache& keys() { return keys_; }
  const platform::FileOps& files() const { return files_; }

  // The string data of a value ("" for the default value); nullopt when the
  // key or the value is missing or holds no string.
  std::optional<std::string> text(const RegistryLocation& key, std::string_view name);
  bool fileExists(std::string_view path) const;
  // Pattern matching whose failing regular expressions go to the check log.
  bool matches(std::string_view pattern, std::string_view subject, rules::MatchMode defaultMode = rules::MatchMode::Wildcard,
               rules::CaseMode caseMode = rules::CaseMode::Insensitive);
  // The advanced check of `path` against `parameters`; an empty list passes.
  bool advancedCheck(std::string_view path, std::string_view parameters);

  // The subkey `name` of `at`'s key, or the value `name` in it, as a result.
  void reportKey(std::string_view tag, const RegistryLocation& at, std::string_view name,
                 std::string_view countText = {});
  void reportValue(std::string_view tag, const RegistryLocation& at, std::string_view name);
  void reportFile(std::string_view tag, std::string_view path, std::string_view fileName,
                  TTarvexFixType fixType = ftFile);
  // Hits written as result lines by the internal converters.
  void reportLines(std::string_view lines);

 private:
  void report(std::string_view tag, const RegistryLocation& at, std::string_view name, TTarvexFixType fixType,
              std::string_view countText);

  ScanContext& scan_;
  rules::RuleContext& rule_;
  ResultSource source_;
  TTarvexMainType mainType_;
  RegistryKeyCache keys_;
  platform::FileOps files_;
};

// The texts a field stands for: the tools component's multi expansion when
// it is loaded, else the scan's own.
std::vector<std::string> fieldExpansions(ScanContext& scan, std::string_view text);

// The tools component's multi expansion alone: nothing when it is not
// loaded or has no such export.
std::vector<std::string> toolsExpansions(const ScanContext& scan, std::string_view text);

// Text that a string value holds; nullopt for other types.
std::optional<std::string> stringData(const platform::RegValue& value);

}  // namespace kv::scan
