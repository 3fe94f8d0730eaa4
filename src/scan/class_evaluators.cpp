// RootClass, AppID, CodeStoreDB and ModuleUsage: class, application and
// downloaded-control registrations below HKLM of every installation in both
// views.
#include <algorithm>
#include <set>
#include <string>

#include "platform/text_codec.h"
#include "scan/evaluator_families.h"
#include "scan/machine_keys.h"
#include "scan/rule_evaluation.h"
#include "scan/system_rule.h"

namespace kv::scan {
namespace {

using rules::RuleContext;

constexpr std::string_view kClassesKey = "SOFTWARE\\Classes";
constexpr std::string_view kAppIdKey = "SOFTWARE\\Classes\\AppID";
constexpr std::string_view kDistributionUnitsKey =
    "SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units";
constexpr std::string_view kModuleUsageKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ModuleUsage";
// A chain of "CurVer" classes longer than this is a loop in a damaged hive.
constexpr int kMaxCurrentVersions = 16;

// A class, its current version, class ID, type library and browser helper.
void rootClass(SystemRule& rule, const SystemScanState& state, const PlacedKey& classes, const std::string& name,
               std::set<std::string>& seen) {
  // `seen` holds the folded name of every class visited along this CurVer chain, so a cycle stops
  // at a repeat. Because the size is checked after the insert, the 17th distinct name returns: the
  // start plus 15 CurVer hops is the most that is processed.
  if (name.empty() || !seen.insert(platform::foldCase(name)).second || seen.size() > kMaxCurrentVersions) return;
  const RegistryLocation key = classes.sub(name);
  // A class key that is missing is not reported, and its CurVer, CLSID and TypeLib are not read.
  if (!rule.keys().exists(key.root, key.view, key.keyPath)) return;
  rule.reportKey("<$REG_ROOTCLASS>", classes.at, name);
  // CurVer is followed only when it names a different class (compared without regard to case). The
  // current version is reported before this class's class ID and type library.
  if (auto current = rule.text(classes.sub(name + "\\CurVer"), "");
      current && !platform::equalsNoCase(*current, name))
    rootClass(rule, state, classes, *current, seen);

  // Looks the ID up under the machine-wide key given by `listKey`, not below this class's own key.
  const auto registered = [&](std::string_view listKey, const std::string& id) {
    const RegistryLocation entry = classes.machine(std::string(listKey) + "\\" + id);
    return rule.keys().exists(entry.root, entry.view, entry.keyPath);
  };
  // A protected class ID is reported neither as a class nor as a browser helper, even when both
  // keys exist.
  if (auto id = rule.text(classes.sub(name + "\\CLSID"), ""); id && !id->empty() && !state.protectedClassIds.Protects(*id)) {
    if (registered(kClassIdKey, *id)) rule.reportKey("<$REG_CLASSID>", classes.machine(kClassIdKey), *id);
    if (registered(kBrowserHelperKey, *id)) rule.reportKey("<$REG_BHO>", classes.machine(kBrowserHelperKey), *id);
  }
  if (auto id = rule.text(classes.sub(name + "\\TypeLib"), "");
      id && !id->empty() && !state.protectedClassIds.Protects(*id) && registered(kTypeLibKey, *id))
    rule.reportKey("<$REG_TYPELIB>", classes.machine(kTypeLibKey), *id);
}

// Field 0 is the class name. Each location gets its own `seen` set, so a class visited in one view
// is still reported in the other.
void evaluateRootClass(ScanContext& scan, const SystemScanState& state, RuleContext& context) {
  SystemRule rule(scan, context);
  const std::string name = rule.field(0);
  for (const PlacedKey& classes : machineKeys(scan, kClassesKey)) {
    std::set<std::string> seen;
    rootClass(rule, state, classes, name, seen);
  }
}

void evaluateAppId(ScanContext& scan, const SystemScanState& state, RuleContext& context) {
  SystemRule rule(scan, context);
  const std::string fileName = rule.field(0);
  const std::string idName = rule.field(1);
  // A field with a match-mode prefix other than Exact is matched as a pattern. Otherwise it must
  // equal the AppID subkey name, compared without regard to case.
  const bool fileNamePattern = rules::splitModePrefix(fileName, rules::MatchMode::Exact).mode != rules::MatchMode::Exact;
  for (const PlacedKey& appIds : machineKeys(scan, kAppIdKey)) {
    const auto* subkeys = rule.keys().subkeys(appIds.at.root, appIds.at.view, appIds.at.keyPath);
    if (!subkeys) continue;
    for (const std::string& subkey : *subkeys) {
      // Protected IDs are skipped before either the name test or the default-value test.
      if (state.protectedClassIds.Protects(subkey)) continue;
      bool hit = !fileName.empty() && (fileNamePattern ? rule.matches(fileName, subkey)
                                                       : platform::equalsNoCase(subkey, fileName));
      // The second test runs only when the name test missed. It compares the AppID key's default
      // value with field 1: a field starting with '<' goes to matches with its defaults, otherwise
      // it must equal the value exactly and with case.
      if (!hit && !idName.empty()) {
        const auto own = rule.text(appIds.sub(subkey), "");
        hit = own && (idName.starts_with('<')
                          ? rule.matches(idName, *own)
                          : rule.matches(idName, *own, rules::MatchMode::Exact, rules::CaseMode::Sensitive));
      }
      if (hit) rule.reportKey("<$REG_APPID>", appIds.at, subkey);
    }
  }
}

// The files a distribution unit installed: value names that are paths.
void reportUnitFiles(SystemRule& rule, const PlacedKey& units, const std::string& unit) {
  // Value names under Contains\Files are taken as file paths, and only paths that exist are
  // reported.
  const RegistryLocation files = units.sub(unit + "\\Contains\\Files");
  const auto* values = rule.keys().values(files.root, files.view, files.keyPath);
  if (!values) return;
  for (const auto& value : *values)
    if (rule.fileExists(value.name)) rule.reportFile("<$FILE_DPF>", "", value.name);
}

// Field 0 is matched as a substring of each unit's DownloadInformation CODEBASE value. A unit
// without that value is skipped, and a hit reports the unit key and its existing files.
void evaluateCodeStoreDb(ScanContext& scan, RuleContext& context) {
  SystemRule rule(scan, context);
  const std::string text = rule.field(0);
  for (const PlacedKey& units : machineKeys(scan, kDistributionUnitsKey)) {
    const auto* subkeys = rule.keys().subkeys(units.at.root, units.at.view, units.at.keyPath);
    if (!subkeys) continue;
    for (const std::string& unit : *subkeys) {
      const auto codeBase = rule.text(units.sub(unit + "\\DownloadInformation"), "CODEBASE");
      if (!codeBase || !rule.matches(text, *codeBase, rules::MatchMode::Substring)) continue;
      rule.reportKey("<$REG_DPF>", units.at, unit);
      reportUnitFiles(rule, units, unit);
    }
  }
}

void evaluateModuleUsage(ScanContext& scan, RuleContext& context) {
  SystemRule rule(scan, context);
  std::string parameters = rule.field(1);
  // A parameters field of "1" counts as no parameters, so no advanced check runs.
  if (parameters == "1") parameters.clear();
  // Each expansion of field 0 is tried against every ModuleUsage location, so one module can be
  // reported once per expansion that matches it.
  for (const std::string& text : multiExpansions(scan, rule.field(0)))
    for (const PlacedKey& modules : machineKeys(scan, kModuleUsageKey)) {
      const auto* subkeys = rule.keys().subkeys(modules.at.root, modules.at.view, modules.at.keyPath);
      if (!subkeys) continue;
      for (const std::string& module : *subkeys) {
        if (!rule.matches(text, module, rules::MatchMode::Substring)) continue;
        std::string file = module;
        // Subkey names may carry '/' where a path has '\'. The converted name is used only for the
        // file checks; the report keeps the subkey name as it stands.
        std::replace(file.begin(), file.end(), '/', '\\');
        // The advanced check filters only files that exist. With parameters set and the file
        // missing, the module is still reported.
        if (!parameters.empty() && rule.fileExists(file) && !rule.advancedCheck(file, parameters)) continue;
        rule.reportKey("<$REG_MODULEUSAGE>", modules.at, module);
        // A non-empty .Owner value names a distribution unit, which is reported only when its key
        // exists in the same location.
        const auto owner = rule.text(modules.sub(module), ".Owner");
        if (!owner || owner->empty()) continue;
        const RegistryLocation unit = modules.machine(std::string(kDistributionUnitsKey) + "\\" + *owner);
        if (rule.keys().exists(unit.root, unit.view, unit.keyPath))
          rule.reportKey("<$REG_DPF>", modules.machine(kDistributionUnitsKey), *owner);
      }
    }
}

}  // namespace

// The lambdas capture references to members of `state`, so `state` must outlive every call through
// `table`.
void registerClassEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  SystemScanState& system = state.systemState;
  table.add("RootClass", [&scan, &system](RuleContext& context) { evaluateRootClass(scan, system, context); });
  table.add("AppID", [&scan, &system](RuleContext& context) { evaluateAppId(scan, system, context); });
  table.add("CodeStoreDB", [&scan](RuleContext& context) { evaluateCodeStoreDb(scan, context); });
  table.add("ModuleUsage", [&scan](RuleContext& context) { evaluateModuleUsage(scan, context); });
}

}  // namespace kv::scan
