// The evaluator of SharedDLL: a library registered as shared
// (HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls) and its file.
#include <cstring>

#include "config/messages.h"
#include "platform/file_ops.h"
#include "platform/text_codec.h"
#include "scan/evaluator_families.h"
#include "scan/extra_info.h"
#include "scan/file_rule.h"
#include "scan/registry_locations.h"

namespace kv::scan {
namespace {

using platform::RegValue;
using rules::RuleContext;

// The key path without a root; registryRuleLocations pairs it with HKEY_LOCAL_MACHINE of each
// location the scan scope yields.
constexpr std::string_view kSharedDlls = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";

// "%d apps" with the number of programs sharing the library.
std::string appCountText(const RegValue& value) {
  // count stays 0 when the value is not a DWORD or holds fewer than four bytes, so the detail text
  // then reports zero programs.
  std::uint32_t count = 0;
  if (value.type == platform::REG_DWORD_T && value.data.size() >= sizeof count)
    std::memcpy(&count, value.data.data(), sizeof count);
  return config::MessageWithNumber("ScanDetailsCountApps", count);
}

// SharedDLL: file name (multi), advanced file parameters. In every location
// the first registered path that contains the name is the hit.
void evaluateSharedDll(ScanContext& scan, RuleContext& context) {
  FileRule rule(scan, context);
  const platform::Registry& registry = scan.target.registry();
  const platform::FileOps files(scan.target.drives());
  const std::string parameters = rule.field(1);
  // Each location is searched on its own, so one name can produce a hit in several installations
  // or views.
  const auto locations = registryRuleLocations("HKEY_LOCAL_MACHINE", kSharedDlls, scan.scope, registry);
  for (const std::string& name : multiExpansions(scan, rule.field(0))) {
    // An empty expansion is skipped because find("") succeeds at position 0 and would match the
    // first value of every location.
    if (name.empty()) continue;
    const std::string wanted = platform::foldCase(name);
    for (const RegistryLocation& at : locations) {
      const std::vector<RegValue> values = registry.values(at.root, at.keyPath, at.view);
      // find_if stops at the first matching value, so a later value in the same location that also
      // contains the name is never reported.
      const auto found = std::find_if(values.begin(), values.end(), [&](const RegValue& value) {
        // A case-folded substring test on the value name, which is the library's path: "foo.dll"
        // matches "C:\Windows\System32\FOO.DLL".
        return platform::foldCase(value.name).find(wanted) != std::string::npos;
      });
      if (found == values.end() || !rule.advancedCheck(found->name, parameters)) continue;
      // A copy of the rule's extra information, so the settings below belong to this result alone.
      rules::NameValueList info = context.state.extraInfo;
      setInfo(info, "Description", "<$REG_SHAREDDLL>");
      setInfo(info, "RootKey", at.rootKeyName());
      setInfo(info, "Path", at.keyPath + "\\");
      setInfo(info, "Value", found->name);
      setInfo(info, "ActionValue", found->name);
      setInfo(info, "Action", "ValueDelete");
      setInfo(info, "AccessBits", at.accessBits());
      // rule.hit() runs only when the scan accepts the registry result.
      if (addRegistryResult(scan, rule.source(),
                            {.usageTag = "<$REG_SHAREDDLL>",
                             .root = at.root,
                             .keyPath = at.keyPath,
                             .valueName = found->name,
                             .view64 = at.view == platform::RegView::View64,
                             .fixType = ftRegistryValue,
                             .mainType = rule.mainType(),
                             .countText = appCountText(*found),
                             .extraInfo = &info}))
        rule.hit();
      // The file result is offered whenever the file exists, even if the registry result was
      // refused.
      if (files.state(found->name) == platform::PathState::Exists)
        rule.report({.usageTag = "<$FILE_SYSTEM>", .fileName = found->name, .fixType = ftFile});
    }
  }
}

}  // namespace

void registerSharedDllEvaluator(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  // The lambda keeps a reference to the scan, which must outlive the table.
  table.add("SharedDLL", [&scan](RuleContext& rule) { evaluateSharedDll(scan, rule); });
}

}  // namespace kv::scan
