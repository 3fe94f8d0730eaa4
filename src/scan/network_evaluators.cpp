// HostRedirect over the hosts file, loaded once per scan, and Winsock over
// the target's own Winsock catalogue.
#include <memory>
#include <string>

#include "platform/hosts_file.h"
#include "platform/text_codec.h"
#include "rules/comma_text.h"
#include "scan/evaluator_families.h"
#include "scan/machine_keys.h"
#include "scan/system_rule.h"
#include "scan/winsock_catalog.h"

namespace kv::scan {
namespace {

using rules::RuleContext;

bool isLocalAddress(std::string_view address) { return address == "0.0.0.0" || address.starts_with("127.0.0."); }

const platform::THostsFile& hostsFile(ScanContext& scan, SystemScanState& state) {
  // The file is loaded by the first HostRedirect rule of a scan and kept in state for all later
  // ones.
  if (!state.hosts) {
    try {
      state.hosts = std::make_shared<platform::THostsFile>(scan.target);
    } catch (const std::exception& error) {
      // A hosts file that cannot be read is noted and replaced by a default-constructed one, which
      // is not reloaded later in the scan.
      if (scan.note) scan.note(error.what());
      state.hosts = std::make_shared<platform::THostsFile>();
    }
  }
  return *state.hosts;
}

// Fields: host name pattern, address pattern, host parameters.
void evaluateHostRedirect(ScanContext& scan, SystemScanState& state, RuleContext& context) {
  SystemRule rule(scan, context);
  const std::string host = rule.field(0);
  const std::string address = rule.field(1);
  bool killLocal = false;
  // The host parameters are a comma list; "killlocal" in any letter case turns on the local
  // entries.
  for (const std::string& entry : rules::splitCommaText(rule.field(2)))
    killLocal = killLocal || platform::equalsNoCase(entry, "killlocal");
  const platform::THostsFile& hosts = hostsFile(scan, state);
  // Local entries only by a rule that names a local address or kills them.
  const bool local = killLocal || isLocalAddress(address);
  for (const platform::HostEntry& entry : local ? hosts.LocalHosts() : hosts.RedirectedHosts()) {
    if (!rule.matches(host, entry.host)) continue;
    // Every local address stands for "blocked": a rule naming one finds them all.
    const bool addressHolds = address.empty() || (local && (killLocal || isLocalAddress(address))) ||
                              rule.matches(address, entry.address);
    if (!addressHolds) continue;
    // The rule is marked hit only when the scan accepts the result.
    if (addHostsResult(scan, rule.source(), hosts.FileName(), entry.host, entry.address)) rule.hit();
  }
}

// Fields: provider name, "anywhere" flag, file name.
void evaluateWinsock(ScanContext& scan, RuleContext& context) {
  SystemRule rule(scan, context);
  const std::string provider = rule.field(0);
  // Only the exact text "1" turns this on.
  const bool anywhere = rule.field(1) == "1";
  const std::string file = rule.field(2);
  // With neither a provider nor a file, the rule tests nothing and ends without a hit.
  if (provider.empty() && file.empty()) return;
  const auto fileMatches = [&](const std::string& path) {
    const std::string expanded = scan.target.expand(path);
    // When anywhere is set, the file is found as a case-folded substring of the whole expanded
    // path. Otherwise the pattern is matched against the part after the last backslash, so
    // "C:\Windows\a.dll" is tested as "a.dll".
    if (anywhere) return platform::foldCase(expanded).find(platform::foldCase(file)) != std::string::npos;
    const auto cut = expanded.rfind('\\');
    return rule.matches(file, cut == std::string::npos ? expanded : expanded.substr(cut + 1));
  };
  const unsigned codePage = scan.target.ansiCodePage();
  for (const PlacedKey& winsock : machineKeys(scan, kWinsockKey))
    for (const WinsockProvider& entry : readWinsockCatalog(scan.target.registry(), winsock.at, codePage)) {
      if (!provider.empty() && !rule.matches(provider, entry.name)) continue;
      if (!file.empty() && !fileMatches(entry.libraryPath)) continue;
      if (addWinsockResult(scan, rule.source(), provider, file, anywhere)) rule.hit();
      // The first matching provider ends the rule, whether or not its result was accepted.
      return;
    }
}

}  // namespace

void registerNetworkEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  SystemScanState& system = state.systemState;
  // The lambdas hold scan and system by reference, so the evaluator state must outlive the table.
  table.add("HostRedirect", [&scan, &system](RuleContext& context) { evaluateHostRedirect(scan, system, context); });
  table.add("Winsock", [&scan](RuleContext& context) { evaluateWinsock(scan, context); });
}

}  // namespace kv::scan
