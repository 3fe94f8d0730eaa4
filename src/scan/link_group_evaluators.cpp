// PersonalGroup and IELinks: program groups of the start menu, and browser
// start, search and TCP/IP settings that hold a link.
#include <array>
#include <set>
#include <string>

#include "platform/text_codec.h"
#include "scan/browser_link_entries.h"
#include "scan/converter_lines.h"
#include "scan/evaluator_families.h"
#include "scan/shell_folders.h"
#include "scan/system_rule.h"

namespace kv::scan {
namespace {

using rules::RuleContext;

// A missing or empty folder value names no folder (shell_folders leaves it
// out), so an unset group folder never turns into the Windows folder.
std::vector<std::string> groupFolders(ScanContext& scan) {
  std::vector<std::string> out;
  for (std::string_view name : {"Common Programs", "Common Start Menu"})
    for (const ShellFolder& folder : commonShellFolders(scan.target, scan.scope, name)) out.push_back(folder.path);
  for (std::string_view name : {"Programs", "Start Menu"})
    for (const ShellFolder& folder : userShellFolders(scan.target, scan.scope, name)) out.push_back(folder.path);
  return out;
}

void evaluatePersonalGroup(ScanContext& scan, RuleContext& context) {
  SystemRule rule(scan, context);
  const std::string group = rule.field(0);
  if (group.empty()) return;
  const bool partial = rule.field(1) == "1";
  const std::string foldedGroup = platform::foldCase(group);
  for (const std::string& folder : groupFolders(scan)) {
    if (!partial) {
      const auto info = rule.files().info(folder + group);
      if (info && info.value().isDirectory()) rule.reportFile("<$DIR_PROGGROUP>", folder + group + "\\", "", ftDirectory);
      continue;
    }
    const auto listing = rule.files().list(folder);
    if (!listing) continue;
    // Groups are folders: a shortcut beside them is no group to remove.
    for (const auto& entry : listing.value())
      if (entry.info.isDirectory() && platform::foldCase(entry.name).find(foldedGroup) != std::string::npos)
        rule.reportFile("<$DIR_PROGGROUP>", folder + entry.name + "\\", "", ftDirectory);
  }
}

void evaluateIeLinks(ScanContext& scan, SystemScanState& state, RuleContext& context) {
  SystemRule rule(scan, context);
  // Expanded by the tools component alone: without it the kind finds nothing.
  const std::vector<std::string> expansions = toolsExpansions(scan, rule.field(0));
  if (expansions.empty()) return;
  if (!state.browserLinks) state.browserLinks = readBrowserLinkEntries(scan, state.browserPages);
  std::set<std::size_t> reported;
  for (const std::string& link : expansions)
    for (std::size_t i = 0; i < state.browserLinks->size(); ++i) {
      const BrowserLinkEntry& entry = (*state.browserLinks)[i];
      if (reported.contains(i) || !rule.matches(link, entry.data, rules::MatchMode::Substring)) continue;
      reported.insert(i);
      rule.reportLines(registryValueLine(rule.mainType(), ftRegistryChange, entry.tag, entry.key,
                                        entry.valueName + "=" + std::string(entry.replacement)));
    }
}

}  // namespace

void registerLinkGroupEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  SystemScanState& system = state.systemState;
  table.add("PersonalGroup", [&scan](RuleContext& context) { evaluatePersonalGroup(scan, context); });
  table.add("IELinks", [&scan, &system](RuleContext& context) { evaluateIeLinks(scan, system, context); });
}

}  // namespace kv::scan
