// UninstallByKey and UninstallByName: entries of the uninstall list of every
// user hive and every installation in both views.
#include <string>

#include "platform/text_codec.h"
#include "scan/evaluator_families.h"
#include "scan/machine_keys.h"
#include "scan/system_rule.h"

namespace kv::scan {
namespace {

using rules::RuleContext;

// This key has no leading backslash; userKeys and machineKeys place it below each user hive and
// each installation.
constexpr std::string_view kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

enum class Select { ByKey, ByName };

void evaluateUninstall(ScanContext& scan, RuleContext& context, Select select) {
  SystemRule rule(scan, context);
  // Field 0 is the text searched for, and an empty one ends the rule without a hit. Field 1 equal
  // to "1" switches both kinds to substring search.
  const std::string name = rule.field(0);
  if (name.empty()) return;
  const bool partial = rule.field(1) == "1";
  std::vector<PlacedKey> places = userKeys(scan, kUninstallKey);
  for (auto& place : machineKeys(scan, kUninstallKey)) places.push_back(std::move(place));
  for (const PlacedKey& uninstall : places) {
    const auto* subkeys = rule.keys().subkeys(uninstall.at.root, uninstall.at.view, uninstall.at.keyPath);
    if (!subkeys) continue;
    for (const std::string& entry : *subkeys) {
      bool hit = false;
      if (select == Select::ByKey) {
        // Exact key names compare without case, but the substring search is case-sensitive. For
        // example, "Foo" partially matches "MyFoo" but not "myfoo".
        hit = partial ? entry.find(name) != std::string::npos : platform::equalsNoCase(entry, name);
      } else if (const auto shown = rule.text(uninstall.sub(entry), "DisplayName")) {
        // DisplayName comparisons always respect case. An entry without a string DisplayName never
        // hits.
        hit = partial ? shown->find(name) != std::string::npos : *shown == name;
      }
      // A hit is reported as a subkey of the uninstall key, once for each place where that entry
      // is found.
      if (hit) rule.reportKey("<$REG_UNINSTALL>", uninstall.at, entry);
    }
  }
}

}  // namespace

void registerUninstallEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  // The lambdas hold a reference to the ScanContext, so it must outlive every use of the table.
  table.add("UninstallByKey", [&scan](RuleContext& context) { evaluateUninstall(scan, context, Select::ByKey); });
  table.add("UninstallByName", [&scan](RuleContext& context) { evaluateUninstall(scan, context, Select::ByName); });
}

}  // namespace kv::scan
