/*
 * Gives one rule evaluation its fields, registry and file reads, pattern matching, advanced check
 * and reporting. Evaluators construct a SystemRule per rule, so they can query the target and
 * report hits. Each report method marks the rule as hit only when the scan accepts the result. The
 * free helpers read string data from registry values and expand a field, preferring the scan tools
 * when the scan has them.
 */
#include "scan/system_rule.h"

#include "scan/extra_info.h"
#include "scan/result_lines.h"
#include "scan/rule_evaluation.h"

namespace kv::scan {

std::optional<std::string> stringData(const platform::RegValue& value) {
  // Only REG_SZ and REG_EXPAND_SZ qualify, and expandable text is returned unexpanded.
  if (value.type != platform::REG_SZ_T && value.type != platform::REG_EXPAND_SZ_T) return std::nullopt;
  return platform::regDataAsString(value.data);
}

std::vector<std::string> fieldExpansions(ScanContext& scan, std::string_view text) {
  // Falls back to multiExpansions when there are no tools or when the tools return nothing.
  if (scan.tools)
    if (auto expanded = scan.tools->SolveEnvMulti(text)) return std::move(*expanded);
  return multiExpansions(scan, text);
}

std::vector<std::string> toolsExpansions(const ScanContext& scan, std::string_view text) {
  // Without tools the result is empty, not the text itself.
  if (!scan.tools) return {};
  return scan.tools->SolveEnvMulti(text).value_or(std::vector<std::string>{});
}

SystemRule::SystemRule(ScanContext& scan, rules::RuleContext& rule)
    : scan_(scan),
      rule_(rule),
      source_(resultSourceOf(rule)),
      mainType_(mainTypeOf(rule.group)),
      keys_(scan.target.registry()),
      files_(scan.target.drives()) {}

std::string SystemRule::field(std::size_t index) const { return ruleField(rule_.rule, index); }

std::optional<std::string> SystemRule::text(const RegistryLocation& key, std::string_view name) {
  const auto* values = keys_.values(key.root, key.view, key.keyPath);
  // nullopt covers a missing key, a missing value and a value that is not a string.
  if (!values) return std::nullopt;
  const platform::RegValue* value = findValue(*values, name);
  if (!value) return std::nullopt;
  return stringData(*value);
}

bool SystemRule::fileExists(std::string_view path) const {
  // An empty path and a directory both count as not existing.
  if (path.empty()) return false;
  const auto info = files_.info(path);
  return info && !info.value().isDirectory();
}

bool SystemRule::matches(std::string_view pattern, std::string_view subject, rules::MatchMode defaultMode,
                         rules::CaseMode caseMode) {
  const rules::MatchOutcome outcome = rules::matchPattern(pattern, subject, {.defaultMode = defaultMode, .caseMode = caseMode});
  // A pattern error is passed to note when one is set; the match result is still returned.
  if (!outcome.error.empty() && scan_.note) scan_.note(outcome.error);
  return outcome.matched;
}

bool SystemRule::advancedCheck(std::string_view path, std::string_view parameters) {
  // Empty parameters pass without asking the host.
  return parameters.empty() || rule_.host.advancedCheck(path, parameters);
}

void SystemRule::report(std::string_view tag, const RegistryLocation& at, std::string_view name,
                        TTarvexFixType fixType, std::string_view countText) {
  // A copy of the rule's extra information, filled for this result only.
  rules::NameValueList info = rule_.state.extraInfo;
  setInfo(info, "RootKey", at.rootKeyName());
  setInfo(info, "Path", joinKey(at.keyPath, ""));
  const bool key = fixType == ftRegistryKey;
  // A key result is fixed by deleting the key; a value result by deleting the value.
  setInfo(info, key ? "Key" : "Value", name);
  setInfo(info, "Action", key ? "KeyDelete" : "ValueDelete");
  const bool accepted = addRegistryResult(scan_, source_,
                                          {.usageTag = tag,
                                           .root = at.root,
                                           .keyPath = at.keyPath,
                                           .valueName = name,
                                           .view64 = at.view == platform::RegView::View64,
                                           .fixType = fixType,
                                           .mainType = mainType_,
                                           .countText = countText,
                                           .extraInfo = &info});
  if (accepted) rule_.state.hit = true;
}

void SystemRule::reportKey(std::string_view tag, const RegistryLocation& at, std::string_view name,
                           std::string_view countText) {
  report(tag, at, name, ftRegistryKey, countText);
}

void SystemRule::reportValue(std::string_view tag, const RegistryLocation& at, std::string_view name) {
  report(tag, at, name, ftRegistryValue, {});
}

void SystemRule::reportFile(std::string_view tag, std::string_view path, std::string_view fileName,
                            TTarvexFixType fixType) {
  if (addFileResult(scan_, source_,
                    {.usageTag = tag, .path = path, .fileName = fileName, .fixType = fixType, .mainType = mainType_}))
    rule_.state.hit = true;
}

void SystemRule::reportLines(std::string_view lines) {
  if (addResultLines(scan_, source_, lines)) rule_.state.hit = true;
}

}  // namespace kv::scan
