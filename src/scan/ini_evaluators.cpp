// The evaluators of the INI kinds: IniValueDelete, IniValueChange and
// IniValueRemove report entries of an INI file of the target whose section,
// name and data match the rule.
#include <array>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "scan/evaluator_families.h"
#include "scan/extra_info.h"
#include "scan/result_recipes.h"
#include "scan/rule_evaluation.h"
#include "scan/target_ini_file.h"

namespace kv::scan {
namespace {

using rules::RuleContext;

constexpr std::size_t kUsageField = 0;
constexpr std::size_t kFileField = 1;
constexpr std::size_t kSectionField = 2;
constexpr std::size_t kNameField = 3;
constexpr std::size_t kDataField = 4;
constexpr std::size_t kNewDataField = 5;  // the replacement, or the text to remove

struct IniKind {
  std::string_view name;
  std::string_view action;
  TTarvexFixType fixType;
  std::string_view newDataInfo;  // where field 5 is recorded; empty: not used
  std::string_view tagInfo;      // the information the fix works with
  // A hit is an entry holding the text to remove, whatever the data pattern.
  bool holdsRemoveText;
};
constexpr std::array<IniKind, 3> kIniKinds = {{
    {"IniValueDelete", "Delete", ftIniDelete, "", "ActualData", false},
    {"IniValueChange", "Change", ftIniChange, "NewData", "NewData", false},
    {"IniValueRemove", "Remove", ftIniRemove, "RemoveData", "RemoveData", true},
}};

// Removing nothing is no fix, so an empty text is held nowhere.
bool holdsText(std::string_view data, std::string_view text) {
  return !text.empty() && platform::foldCase(data).find(platform::foldCase(text)) != std::string::npos;
}

void evaluateIni(const IniKind& kind, ScanContext& scan, RuleContext& context) {
  const auto field = [&](std::size_t index) { return ruleField(context.rule, index); };
  const std::string file = scan.expandSingle(field(kFileField));
  std::optional<std::vector<rules::IniSection>> sections;
  try {
    sections = readTargetIniFile(scan.target, file);
  } catch (const std::exception& error) {
    if (scan.note) scan.note(error.what());
    return;
  }
  if (!sections) return;

  const std::string sectionPattern = scan.expandSingle(field(kSectionField));
  const std::string namePattern = scan.expandSingle(field(kNameField));
  const std::string newData = kind.newDataInfo.empty() ? std::string() : scan.expandSingle(field(kNewDataField));
  rules::NameValueList ruleInfo = context.state.extraInfo;
  setInfo(ruleInfo, "Description", field(kUsageField));
  setInfo(ruleInfo, "Filename", file);
  setInfo(ruleInfo, "Action", kind.action);
  if (!kind.newDataInfo.empty()) setInfo(ruleInfo, kind.newDataInfo, newData);

  const ResultSource source = resultSourceOf(context);
  auto& captures = context.state.captures;
  for (const std::string& data : multiExpansions(scan, field(kDataField)))
    for (const rules::IniSection& section : *sections) {
      if (!matches(scan, sectionPattern, section.name, &captures)) continue;
      for (const auto& [name, actual] : section.values) {
        if (!matches(scan, namePattern, name, &captures)) continue;
        const bool hit = kind.holdsRemoveText ? holdsText(actual, newData) : matches(scan, data, actual, &captures);
        if (!hit) continue;
        rules::NameValueList info = ruleInfo;
        setInfo(info, "Section", section.name);
        setInfo(info, "Value", name);
        setInfo(info, "Data", data);
        setInfo(info, "ActualData", actual);
        if (addIniResult(scan, source, info, {kind.fixType, kind.tagInfo}, mainTypeOf(context.group)))
          context.state.hit = true;
      }
    }
}

}  // namespace

void registerIniEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  for (const IniKind& kind : kIniKinds)
    table.add(kind.name, [&scan, &kind](RuleContext& rule) { evaluateIni(kind, scan, rule); });
}

}  // namespace kv::scan
