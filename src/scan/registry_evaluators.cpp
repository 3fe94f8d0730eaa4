// The evaluators of the registry kinds (RegyKey, RegyValue, RegyChange,
// RegyFix, RegyRemove, MRUList). They read the target's registry and files
// and never change them; each hit becomes a result item offered to the scan.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/messages.h"
#include "platform/text_codec.h"
#include "rules/comma_text.h"
#include "scan/evaluator_families.h"
#include "scan/extra_info.h"
#include "scan/registry_key_cache.h"
#include "scan/registry_locations.h"
#include "scan/rule_evaluation.h"
#include "scan/verify_test.h"

namespace kv::scan {
namespace {

using rules::NameValueList;
using rules::RuleContext;

// Fields of the registry kinds.
constexpr std::size_t kUsageField = 0;
// The root field names the hive and is passed to the location search unexpanded.
constexpr std::size_t kRootField = 1;
// Key paths are expanded before locating, except in MRUList, which passes the field as written.
constexpr std::size_t kKeyPathField = 2;
constexpr std::size_t kNameField = 3;  // key name, value name or "value=data"
constexpr std::size_t kDataField = 4;  // verify text, or RegyRemove's data
// An empty field means no advanced check; RegyFix and MRUList never read it.
constexpr std::size_t kAdvancedFileField = 5;

// Names of keys: "*" and "?" or a mode prefix make a pattern.
bool isKeyNamePattern(std::string_view name) {
  // "Run*" is a pattern, while "Run" is a plain name that forEachSelected matches only exactly. A
  // leading '<' makes a pattern even without wildcards.
  return name.find_first_of("*?") != std::string_view::npos || name.starts_with('<');
}
// Names of values: also a placeholder left unexpanded.
bool isValueNamePattern(std::string_view name) { return isKeyNamePattern(name) || hasPlaceholder(name); }

// The part of a located key path that the location put before the rule's
// own path: "\<SID>\" in a user hive, "\PE_D\" for a further installation.
std::string locationBase(std::string_view located, std::string_view ruleKeyPath) {
  while (ruleKeyPath.starts_with('\\')) ruleKeyPath.remove_prefix(1);
  // When the located path does not end with the rule's path, no base is known and the result is
  // empty. Example: located "\<SID>\Software\X" with rule path "\Software\X" loses its leading
  // backslash to "Software\X" and gives "\<SID>\".
  if (!located.ends_with(ruleKeyPath)) return {};
  return std::string(located.substr(0, located.size() - ruleKeyPath.size()));
}

// Names only, in the registry's order, for forEachSelected to match.
std::vector<std::string> valueNames(const std::vector<platform::RegValue>& values) {
  std::vector<std::string> names;
  names.reserve(values.size());
  for (const auto& value : values) names.push_back(value.name);
  return names;
}

// "%d files" with the number.
std::string fileCountText(std::size_t count) {
  // Used as the count text of an MRUList hit.
  return config::MessageWithNumber("ScanDetailsCountFiles", static_cast<long long>(count));
}

using Visit = std::function<void(const std::string& found, bool exact)>;

// The entry named `wanted` when there is one, then, for a pattern, every
// other entry whose name matches; a regular expression's groups are in the
// capture list while its entry is visited.
void forEachSelected(ScanContext& scan, std::string_view wanted, bool pattern, const std::vector<std::string>& names,
                     std::vector<std::string>& captures, const Visit& visit) {
  // Only the first case-insensitive equal name is visited as exact; the loop stops there.
  std::optional<std::size_t> exact;
  for (std::size_t i = 0; i < names.size() && !exact; ++i)
    if (platform::equalsNoCase(names[i], wanted)) {
      exact = i;
      visit(names[i], true);
    }
  // A plain name is visited at most once. For a pattern such as "Run*" over {"Run", "RunOnce"},
  // neither name equals the pattern, so both are visited with exact false.
  if (!pattern) return;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (i != exact && matches(scan, wanted, names[i], &captures)) visit(names[i], false);
}

// One registry rule being evaluated: where it looks, the keys it has read,
// the extra information every hit starts from, and its captures.
class RegistryRule {
 public:
  // The key cache is a member, so reads are shared across this rule's locations and expansions but
  // not across rules. verify_ is built on keys_, which is declared before it; the members must
  // stay in this order.
  RegistryRule(ScanContext& scan, RuleContext& rule)
      : scan_(scan),
        rule_(rule),
        source_(resultSourceOf(rule)),
        mainType_(mainTypeOf(rule.group)),
        keys_(scan.target.registry()),
        captures_(rule.state.captures),
        verify_{scan, keys_, rule.state.captures},
        info_(rule.state.extraInfo) {
    // The hits start from a copy of the rule's extra info, with the usage field as its
    // Description.
    setInfo(info_, "Description", field(kUsageField));
  }

  std::string field(std::size_t index) const { return ruleField(rule_.rule, index); }
  // expandSingle gives one text; fields that may expand to several texts go through
  // multiExpansions instead.
  std::string expandedField(std::size_t index) const { return scan_.expandSingle(field(index)); }
  RegistryKeyCache& keys() { return keys_; }
  VerifyTools& verify() { return verify_; }
  std::vector<std::string>& captures() { return rule_.state.captures; }

  // Recorded on every hit.
  void setRuleInfo(std::string_view name, std::string_view value) { setInfo(info_, name, value); }
  // The hits must also pass the advanced check of the parameters in this
  // field, when it holds any.
  void checkAdvancedFile(std::size_t index) {
    advancedFile_ = field(index);
    // Recorded under "advfile" on every hit that passes.
    if (!advancedFile_.empty()) setInfo(info_, "advfile", advancedFile_);
  }
  // Checked per hit through the rule's host, after the verify test.
  bool advancedCheckPasses() { return advancedFile_.empty() || rule_.host.advancedCheck("", advancedFile_); }

  // Remembers the rule's key path for placeAt's base and replaces the locations of any earlier
  // call.
  const std::vector<RegistryLocation>& locate(std::string_view keyPath) {
    ruleKeyPath_ = keyPath;
    locations_ = registryRuleLocations(field(kRootField), keyPath, scan_.scope, scan_.target.registry());
    return locations_;
  }
  const std::vector<RegistryLocation>& locateMruList(std::string_view keyPath) {
    ruleKeyPath_ = keyPath;
    locations_ = mruListLocations(field(kRootField), keyPath, scan_.scope, scan_.target.registry());
    return locations_;
  }

  // Each location gets its own copy of the info. Path goes through joinKey with an empty subkey,
  // so it always ends in one backslash: "Software\X" becomes "Software\X\".
  NameValueList infoAt(const RegistryLocation& at) const {
    NameValueList info = info_;
    setInfo(info, "RootKey", at.rootKeyName());
    setInfo(info, "Path", joinKey(at.keyPath, ""));
    setInfo(info, "AccessBits", at.accessBits());
    return info;
  }
  VerifyPlace placeAt(const RegistryLocation& at, std::string_view subkey = {}) const {
    // The base is the location's leading part found by locationBase; with no subkey, the test is
    // placed at the location itself.
    return {at.root, at.view, subkey.empty() ? at.keyPath : joinKey(at.keyPath, subkey),
            locationBase(at.keyPath, ruleKeyPath_)};
  }

  // Every value `name` selects, in every location of the rule.
  void forEachValue(std::string_view name,
                    const std::function<void(const RegistryLocation&, const std::string&, bool exact)>& visit) {
    const bool pattern = isValueNamePattern(name);
    for (const RegistryLocation& at : locations_) {
      const auto* values = keys_.values(at.root, at.view, at.keyPath);
      if (!values) continue;
      forEachSelected(scan_, name, pattern, valueNames(*values), captures(),
                      [&](const std::string& found, bool exact) { visit(at, found, exact); });
    }
  }

  void report(const RegistryLocation& at, const NameValueList& info, std::string_view valueName, TTarvexFixType fixType,
              std::optional<TTarvexMainType> mainType = {}, std::string_view countText = {}) {
    const bool accepted = addRegistryResult(scan_, source_,
                                            {.usageTag = field(kUsageField),
                                             .root = at.root,
                                             .keyPath = at.keyPath,
                                             .valueName = valueName,
                                             .view64 = at.view == platform::RegView::View64,
                                             .fixType = fixType,
                                             .mainType = mainType.value_or(mainType_),
                                             .countText = countText,
                                             .extraInfo = &info});
    // A refused result leaves the rule unhit and the capture keeper untouched.
    if (!accepted) return;
    rule_.state.hit = true;
    captures_.resultAccepted();
  }

 private:
  ScanContext& scan_;
  RuleContext& rule_;
  ResultSource source_;
  TTarvexMainType mainType_;
  RegistryKeyCache keys_;
  CaptureKeeper captures_;
  VerifyTools verify_;
  NameValueList info_;
  std::string advancedFile_;
  std::string ruleKeyPath_;
  // Set by locate or locateMruList, and read by forEachValue and the evaluators.
  std::vector<RegistryLocation> locations_;
};

// Finds the subkeys the name field selects below each location, for deletion. Only the first comma
// entry of the data field is the verify text. Each of its expansions is tried at every location,
// so a subkey can be reported once per passing expansion.
void evaluateRegyKey(ScanContext& scan, RuleContext& context) {
  RegistryRule rule(scan, context);
  rule.checkAdvancedFile(kAdvancedFileField);
  rule.setRuleInfo("Action", "KeyDelete");
  const std::string keyName = rule.expandedField(kNameField);
  const auto verifyEntries = rules::splitCommaText(rule.field(kDataField));
  const std::string verifyText = verifyEntries.empty() ? std::string() : verifyEntries.front();
  const auto& locations = rule.locate(rule.expandedField(kKeyPathField));
  for (const std::string& verify : multiExpansions(scan, verifyText))
    for (const RegistryLocation& at : locations) {
      const auto* subkeys = rule.keys().subkeys(at.root, at.view, at.keyPath);
      if (!subkeys) continue;
      forEachSelected(scan, keyName, isKeyNamePattern(keyName), *subkeys, rule.captures(),
                      [&](const std::string& subkey, bool) {
                        // The location info is copied per subkey, so one subkey's "Key" does not
                        // carry over to the next.
                        NameValueList info = rule.infoAt(at);
                        setInfo(info, "Key", subkey);
                        if (!runVerifyTest(rule.verify(), verify, rule.placeAt(at, subkey), info)) return;
                        // Only hits that passed the verify test reach the advanced check.
                        if (!rule.advancedCheckPasses()) return;
                        rule.report(at, info, subkey, ftRegistryKey);
                      });
    }
}

// Each expansion of the name field selects values at every location. An exact hit records the name
// as written; a pattern hit records the name found.
void evaluateRegyValue(ScanContext& scan, RuleContext& context) {
  RegistryRule rule(scan, context);
  rule.checkAdvancedFile(kAdvancedFileField);
  const std::string verify = rule.expandedField(kDataField);
  rule.locate(rule.expandedField(kKeyPathField));
  for (const std::string& name : multiExpansions(scan, rule.field(kNameField)))
    rule.forEachValue(name, [&](const RegistryLocation& at, const std::string& found, bool exact) {
      NameValueList info = rule.infoAt(at);
      setInfo(info, "Value", exact ? name : found);
      setInfo(info, "ActionValue", found);
      if (!runVerifyTest(rule.verify(), verify, rule.placeAt(at), info)) return;
      if (!rule.advancedCheckPasses()) return;
      // An Action already present in the info is kept; otherwise it becomes ValueDelete.
      setInfoIfAbsent(info, "Action", "ValueDelete");
      // The reported name is read back from the "Value" entry of the info.
      rule.report(at, info, rules::valueOf(info, "Value"), ftRegistryValue);
    });
}

// "value=data": the name before the first "=" (empty without one), the data
// after it.
struct ValueAndData {
  std::string name;
  std::optional<std::string> data;  // none without "="
};
// Examples: "Run=x" gives "Run" and "x"; "Run=" gives "Run" and ""; "a=b=c" gives "a" and "b=c".
ValueAndData splitValueAndData(std::string_view field) {
  const auto equals = field.find('=');
  // Without "=", the name is empty as well, so the rule selects the value with the empty name.
  if (equals == std::string_view::npos) return {};
  return {std::string(field.substr(0, equals)), std::string(field.substr(equals + 1))};
}

void evaluateRegyChange(ScanContext& scan, RuleContext& context) {
  RegistryRule rule(scan, context);
  rule.checkAdvancedFile(kAdvancedFileField);
  const std::string field = rule.field(kNameField);
  rule.setRuleInfo("Value", field);
  rule.setRuleInfo("Action", "ValueChange");
  ValueAndData wanted = splitValueAndData(field);
  // "name!=data" asks for any data but that one.
  const bool anyOtherData = wanted.name.ends_with('!');
  if (anyOtherData) wanted.name.pop_back();
  std::string verifyText;
  // The opposite form is kept only as VerifyValueBak: "Run=x" gives "Run!=x", and "Run!=x" gives
  // "Run=x".
  if (wanted.data) verifyText = wanted.name + (anyOtherData ? "=" : "!=") + *wanted.data;

  rule.locate(rule.expandedField(kKeyPathField));
  // Only values that exist are tested: a missing one is not in a wrong state.
  rule.forEachValue(wanted.name, [&](const RegistryLocation& at, const std::string& found, bool) {
    NameValueList info = rule.infoAt(at);
    setInfo(info, "ActionValue", found);
    if (wanted.data) {
      setInfoIfAbsent(info, "VerifyValueBak", verifyText);
      // negate is on for "name=data" and off for "name!=data". Without any data, an existing value
      // is reported on its existence alone.
      const VerifyCondition condition{.negate = !anyOtherData, .valueName = found, .data = *wanted.data};
      if (!runVerifyCondition(rule.verify(), condition, rule.placeAt(at), info)) return;
    }
    if (!rule.advancedCheckPasses()) return;
    // The reported name is VerifyValue when the condition recorded one, else the name found.
    rule.report(at, info, hasInfo(info, "VerifyValue") ? rules::valueOf(info, "VerifyValue") : found, ftRegistryChange);
  });
}

// There is no advanced check here. The data is expanded once, then every expansion of the name
// selects values.
void evaluateRegyFix(ScanContext& scan, RuleContext& context) {
  RegistryRule rule(scan, context);
  rule.setRuleInfo("Action", "DataFix");
  const ValueAndData wanted = splitValueAndData(rule.field(kNameField));
  // Without "=", both the name and the data are empty, and no data condition is applied.
  const std::string data = wanted.data ? scan.expandSingle(*wanted.data) : std::string();
  rule.locate(rule.expandedField(kKeyPathField));
  for (const std::string& name : multiExpansions(scan, wanted.name))
    rule.forEachValue(name, [&](const RegistryLocation& at, const std::string& found, bool exact) {
      NameValueList info = rule.infoAt(at);
      setInfo(info, "Value", exact ? name : found);
      setInfo(info, "ActionValue", found);
      if (wanted.data) {
        setInfoIfAbsent(info, "VerifyValueBak", found + "=" + data);
        // Unlike RegyChange, negate keeps its default.
        const VerifyCondition condition{.valueName = found, .data = data};
        if (!runVerifyCondition(rule.verify(), condition, rule.placeAt(at), info)) return;
      }
      rule.report(at, info, rules::valueOf(info, "Value"), ftRegistryValue);
    });
}

// No values are listed here. The verify test at each location finds the value, and its name comes
// back in VerifyValue.
void evaluateRegyRemove(ScanContext& scan, RuleContext& context) {
  RegistryRule rule(scan, context);
  rule.checkAdvancedFile(kAdvancedFileField);
  rule.setRuleInfo("Action", "DataRemove");
  const std::string name = rule.expandedField(kNameField);
  const auto& locations = rule.locate(rule.expandedField(kKeyPathField));
  for (const std::string& data : multiExpansions(scan, rule.field(kDataField))) {
    // Data with a mode prefix is a pattern of its own; plain data is looked
    // for anywhere in the value.
    const std::string verify = data.starts_with('<') ? name + "=" + data : name + "=*" + data + "*";
    for (const RegistryLocation& at : locations) {
      NameValueList info = rule.infoAt(at);
      setInfo(info, "RemoveData", data);
      // A failure moves on to the next location; each pair of data expansion and location can give
      // one hit.
      if (!runVerifyTest(rule.verify(), verify, rule.placeAt(at), info, VerifyPurpose::DataRemove)) continue;
      if (!rule.advancedCheckPasses()) continue;
      const std::string found = rules::valueOf(info, "VerifyValue");
      setInfo(info, "Value", found);
      setInfo(info, "ActionValue", found);
      rule.report(at, info, found, ftRegistryValue);
    }
  }
}

// Gives one hit per located key that holds at least one value, typed as usage tracking with an
// empty value name. A key with 3 values gets fileCountText(3) as its count text.
void evaluateMruList(ScanContext& scan, RuleContext& context) {
  RegistryRule rule(scan, context);
  for (const RegistryLocation& at : rule.locateMruList(rule.field(kKeyPathField))) {
    const auto* values = rule.keys().values(at.root, at.view, at.keyPath);
    if (!values || values->empty()) continue;
    rule.report(at, rule.infoAt(at), "", ftRegistryKey, mtUsageTracking, fileCountText(values->size()));
  }
}

using Evaluate = void (*)(ScanContext&, RuleContext&);
struct RegistryKind {
  std::string_view name;
  Evaluate evaluate;
};
// The entries are registered in this order; the array size must match their count.
constexpr std::array<RegistryKind, 6> kRegistryKinds = {{
    {"RegyKey", evaluateRegyKey},
    {"RegyValue", evaluateRegyValue},
    {"RegyChange", evaluateRegyChange},
    {"RegyFix", evaluateRegyFix},
    {"RegyRemove", evaluateRegyRemove},
    {"MRUList", evaluateMruList},
}};

}  // namespace

void registerRegistryEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  // Each evaluator is captured by value per kind and scan by reference, so scan must outlive the
  // table.
  for (const RegistryKind& kind : kRegistryKinds)
    table.add(kind.name, [&scan, evaluate = kind.evaluate](RuleContext& rule) { evaluate(scan, rule); });
}

}  // namespace kv::scan
