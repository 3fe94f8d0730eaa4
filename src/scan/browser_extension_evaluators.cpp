// BrowserHelper, BrowserHelperEx, ProtocolFilter and IEExtension: browser
// helper objects, explorer bars, toolbars, protocol filters and menu
// extensions, with the class registrations behind them.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "platform/text_codec.h"
#include "rules/comma_text.h"
#include "scan/evaluator_families.h"
#include "scan/machine_keys.h"
#include "scan/system_rule.h"

namespace kv::scan {
namespace {

using rules::RuleContext;

// Relative key paths; the evaluators resolve them through machineKeys and, except for the protocol
// filters, through userKeys as well.
constexpr std::string_view kProtocolFilterKey = "SOFTWARE\\Classes\\Protocols\\Filter";
constexpr std::string_view kExtensionsKey = "SOFTWARE\\Microsoft\\Internet Explorer\\Extensions";
constexpr std::string_view kMenuExtKey = "SOFTWARE\\Microsoft\\Internet Explorer\\MenuExt";

// A list of browser extensions: subkeys named by class ID, or values (the
// toolbars) named by class ID whose data is the extension's name.
struct ExtensionList {
  std::string_view key;
  std::string_view tag;
  // True for the toolbar list, whose entries are values rather than subkeys.
  bool values;
};
// Walked in this order by forEachExtension: helper objects, then explorer bars, then toolbars.
constexpr std::array<ExtensionList, 3> kExtensionLists = {{
    {kBrowserHelperKey, "<$REG_BHO>", false},
    {"SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars", "<$REG_EXPLORERBAR>", false},
    {"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar", "<$REG_IETOOLBAR>", true},
}};

// list and place are references, and place points into the vector local to forEachExtension, so an
// Extension is valid only during its visit call.
struct Extension {
  const ExtensionList& list;
  const PlacedKey& place;
  std::string classId;
  std::optional<std::string> ownName;  // default value, or the toolbar value's data
};

// Every entry of the three lists in every installation, both views, and in
// every user hive; protected class IDs left out.
template <typename Visit>
void forEachExtension(SystemRule& rule, const SystemScanState& state, Visit visit) {
  for (const ExtensionList& list : kExtensionLists) {
    // Installation keys come first, then the user hives' copies of the same key.
    std::vector<PlacedKey> places = machineKeys(rule.scan(), list.key);
    for (auto& place : userKeys(rule.scan(), list.key)) places.push_back(std::move(place));
    for (const PlacedKey& place : places) {
      const RegistryLocation& at = place.at;
      if (list.values) {
        const auto* values = rule.keys().values(at.root, at.view, at.keyPath);
        if (!values) continue;
        // A toolbar's name is its value's string data; a value that is not a string gives no name
        // of its own.
        for (const auto& value : *values)
          if (!state.protectedClassIds.Protects(value.name)) visit(Extension{list, place, value.name, stringData(value)});
      } else {
        const auto* subkeys = rule.keys().subkeys(at.root, at.view, at.keyPath);
        if (!subkeys) continue;
        // A subkey's own name is its default value, read with the empty value name.
        for (const std::string& id : *subkeys)
          if (!state.protectedClassIds.Protects(id)) visit(Extension{list, place, id, rule.text(place.sub(id), "")});
      }
    }
  }
}

RegistryLocation classKey(const PlacedKey& place, std::string_view classId) {
  // The class registration is looked up through the place's machine() under kClassIdKey, also for
  // entries found in a user hive.
  return place.machine(std::string(kClassIdKey) + "\\" + std::string(classId));
}

// The class's in-process server file, unquoted and expanded.
std::optional<std::string> serverFile(SystemRule& rule, const PlacedKey& place, std::string_view classId) {
  RegistryLocation server = classKey(place, classId);
  server.keyPath += "\\InprocServer32";
  // When InprocServer32 has no default value, there is no file.
  auto file = rule.text(server, "");
  if (!file) return std::nullopt;
  std::string path = *file;
  // Every quote is removed before the path is expanded, not only the surrounding ones.
  path.erase(std::remove(path.begin(), path.end(), '"'), path.end());
  return rule.scan().target.expand(path);
}

void reportExtension(SystemRule& rule, const Extension& entry, bool withClass) {
  // A toolbar is reported as its value; the other lists are reported as the subkey named by the
  // class ID.
  if (entry.list.values)
    rule.reportValue(entry.list.tag, entry.place.at, entry.classId);
  else
    rule.reportKey(entry.list.tag, entry.place.at, entry.classId);
  // withClass also reports the class ID key under kClassIdKey.
  if (withClass) rule.reportKey("<$REG_CLASSID>", entry.place.machine(kClassIdKey), entry.classId);
}

void evaluateBrowserHelper(ScanContext& scan, const SystemScanState& state, RuleContext& context) {
  SystemRule rule(scan, context);
  const std::string name = rule.field(0);
  const std::string parameters = rule.field(1);
  // Exact and case-sensitive unless the name carries a mode prefix.
  const auto named = [&](const std::optional<std::string>& text) {
    // A missing text never matches.
    return text && rule.matches(name, *text, rules::MatchMode::Exact,
                                name.starts_with('<') ? rules::CaseMode::Insensitive : rules::CaseMode::Sensitive);
  };
  forEachExtension(rule, state, [&](const Extension& entry) {
    // The checks run in order and stop at the first that reports. The entry's own name is reported
    // without its class key, and the class's name with it. Only when name is "*" and parameters
    // are given is the server file's advanced check tried.
    if (named(entry.ownName)) return reportExtension(rule, entry, false);
    if (named(rule.text(classKey(entry.place, entry.classId), ""))) return reportExtension(rule, entry, true);
    if (name != "*" || parameters.empty()) return;
    const auto file = serverFile(rule, entry.place, entry.classId);
    if (file && rule.fileExists(*file) && rule.advancedCheck(*file, parameters)) reportExtension(rule, entry, true);
  });
}

// Takes the entry `flag` ("flagfile=1") out of the parameters; true when it was there.
bool takeFlag(std::vector<std::string>& parameters, std::string_view flag) {
  // Compares whole entries without regard to case and removes only the first one found.
  const auto found = std::find_if(parameters.begin(), parameters.end(),
                                  [&](const std::string& entry) { return platform::equalsNoCase(entry, flag); });
  if (found == parameters.end()) return false;
  parameters.erase(found);
  return true;
}

void evaluateBrowserHelperEx(ScanContext& scan, const SystemScanState& state, RuleContext& context) {
  SystemRule rule(scan, context);
  const std::string name = rule.field(0);
  const std::string given = rule.field(1);
  auto entries = rules::splitCommaText(given);
  const bool flagFile = takeFlag(entries, "flagfile=1");
  const bool flagIfNoFile = takeFlag(entries, "flagifnofile=1");
  // The flags are not passed on; what remains is joined back into comma text, or left empty when
  // nothing remains.
  const std::string parameters = entries.empty() ? std::string() : rules::joinCommaText(entries);
  forEachExtension(rule, state, [&](const Extension& entry) {
    const auto className = rule.text(classKey(entry.place, entry.classId), "");
    // Unlike BrowserHelper, both names are tried with the default match mode, and every report
    // includes the class key.
    const bool named =
        (entry.ownName && rule.matches(name, *entry.ownName)) || (className && rule.matches(name, *className));
    if (!named) return;
    const auto file = serverFile(rule, entry.place, entry.classId);
    if (!file || !rule.fileExists(*file)) {
      // given is the field as written, so a field holding only "flagfile=1" does not report a
      // missing file. An empty field, or one with "flagifnofile=1", does.
      if (given.empty() || flagIfNoFile) reportExtension(rule, entry, true);
      return;
    }
    if (!rule.advancedCheck(*file, parameters)) return;
    reportExtension(rule, entry, true);
    // The server file is added only after the extension itself has been reported.
    if (flagFile) rule.reportFile("<$FILE_LIBRARY>", "", *file);
  });
}

void evaluateProtocolFilter(ScanContext& scan, const SystemScanState& state, RuleContext& context) {
  SystemRule rule(scan, context);
  const std::string name = rule.field(0);
  const std::string wantedId = rule.field(1);
  const std::string parameters = rule.field(2);
  // Only installation keys are read here, no user hives.
  for (const PlacedKey& filters : machineKeys(scan, kProtocolFilterKey)) {
    const auto* subkeys = rule.keys().subkeys(filters.at.root, filters.at.view, filters.at.keyPath);
    if (!subkeys) continue;
    for (const std::string& filter : *subkeys) {
      const auto own = rule.text(filters.sub(filter), "");
      const auto classId = rule.text(filters.sub(filter), "CLSID");
      // A filter needs both its default value and a CLSID value, and each must match its field.
      if (!own || !classId || !rule.matches(name, *own) || !rule.matches(wantedId, *classId)) continue;
      // The protected check comes after matching and uses the text of the CLSID value.
      if (state.protectedClassIds.Protects(*classId)) continue;
      // With parameters, a filter is reported only when its server file exists and passes the
      // check, and that file is reported before the filter key.
      if (!parameters.empty()) {
        const auto file = serverFile(rule, filters, *classId);
        if (!file || !rule.fileExists(*file) || !rule.advancedCheck(*file, parameters)) continue;
        rule.reportFile("<$FILE_LIBRARY>", "", *file);
      }
      rule.reportKey("<$REG_PROTOCOLFILTER>", filters.at, filter);
      const RegistryLocation registered = classKey(filters, *classId);
      // The class key is reported only when it exists at the resolved location.
      if (rule.keys().exists(registered.root, registered.view, registered.keyPath))
        rule.reportKey("<$REG_CLASSID>", filters.machine(kClassIdKey), *classId);
    }
  }
}

void evaluateIeExtension(ScanContext& scan, const SystemScanState& state, RuleContext& context) {
  SystemRule rule(scan, context);
  const std::string text = rule.field(0);
  const auto places = [&](std::string_view key) {
    // User hives come first here, then installations.
    std::vector<PlacedKey> out = userKeys(scan, key);
    for (auto& place : machineKeys(scan, key)) out.push_back(std::move(place));
    return out;
  };
  for (const PlacedKey& extensions : places(kExtensionsKey)) {
    const auto* subkeys = rule.keys().subkeys(extensions.at.root, extensions.at.view, extensions.at.keyPath);
    if (!subkeys) continue;
    for (const std::string& id : *subkeys) {
      if (state.protectedClassIds.Protects(id)) continue;
      auto label = rule.text(extensions.sub(id), "MenuText");
      // ButtonText is used when MenuText is missing or empty.
      if (!label || label->empty()) label = rule.text(extensions.sub(id), "ButtonText");
      // Substring match, so a rule text can name part of a label.
      if (label && rule.matches(text, *label, rules::MatchMode::Substring))
        rule.reportKey("<$REG_IEEXTENSION>", extensions.at, id);
    }
  }
  for (const PlacedKey& menus : places(kMenuExtKey)) {
    const auto* subkeys = rule.keys().subkeys(menus.at.root, menus.at.view, menus.at.keyPath);
    if (!subkeys) continue;
    for (const std::string& entry : *subkeys) {
      const auto own = rule.text(menus.sub(entry), "");
      // A menu entry matches by its default value or by its subkey name.
      if ((own && rule.matches(text, *own, rules::MatchMode::Substring)) || rule.matches(text, entry, rules::MatchMode::Substring))
        rule.reportKey("<$REG_IEMENUEXT>", menus.at, entry);
    }
  }
}

}  // namespace

void registerBrowserExtensionEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  SystemScanState& system = state.systemState;
  // Each lambda keeps references to the state's scan and system state, which must outlive any use
  // of the table.
  table.add("BrowserHelper", [&scan, &system](RuleContext& context) { evaluateBrowserHelper(scan, system, context); });
  table.add("BrowserHelperEx",
            [&scan, &system](RuleContext& context) { evaluateBrowserHelperEx(scan, system, context); });
  table.add("ProtocolFilter",
            [&scan, &system](RuleContext& context) { evaluateProtocolFilter(scan, system, context); });
  table.add("IEExtension", [&scan, &system](RuleContext& context) { evaluateIeExtension(scan, system, context); });
}

}  // namespace kv::scan
