/*
 * Collects the registry string values the browser link search looks at. For each browser page
 * location it reads the named value at every registry location the rule scope expands to, tagged
 * as a start or search page with "about:blank" as replacement. It then reads the Domain and
 * SearchList values of the fixed TCP/IP keys and of each interface subkey, tagged as a TCP hijack
 * with an empty replacement. EntryReader holds one RegistryKeyCache for the whole call and gathers
 * entries in its public out vector, which is moved out at the end.
 */
#include "scan/browser_link_entries.h"

#include <array>

#include "scan/machine_keys.h"
#include "scan/registry_key_cache.h"
#include "scan/system_rule.h"

namespace kv::scan {
namespace {

constexpr std::array<std::string_view, 5> kTcpIpKeys = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Telephony",
    "SYSTEM\\ControlSet001\\Services\\Tcpip\\Parameters",
    "SYSTEM\\ControlSet002\\Services\\Tcpip\\Parameters",
    "SYSTEM\\ControlSet003\\Services\\Tcpip\\Parameters",
    "SYSTEM\\CurrentControlSet\\Services\\VxD\\MSTCP",
};
constexpr std::string_view kInterfacesKey = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";

class EntryReader {
 public:
  explicit EntryReader(const ScanContext& scan) : keys_(scan.target.registry()) {}

  // Keeps a value only when the key exists, the named value is found and stringData gives
  // non-empty text. A missing key, a missing value or a non-string value adds nothing rather than
  // failing.
  void add(const RegistryLocation& key, std::string_view name, std::string_view tag, std::string_view replacement) {
    const auto* values = keys_.values(key.root, key.view, key.keyPath);
    const platform::RegValue* value = values ? findValue(*values, name) : nullptr;
    const auto data = value ? stringData(*value) : std::nullopt;
    if (data && !data->empty()) out.push_back({key, std::string(name), *data, tag, replacement});
  }
  const std::vector<std::string>* subkeys(const RegistryLocation& key) {
    return keys_.subkeys(key.root, key.view, key.keyPath);
  }

  std::vector<BrowserLinkEntry> out;

 private:
  RegistryKeyCache keys_;
};

// Besides stripping trailing backslashes this also ensures one leading backslash: "Software\\X\\"
// becomes "\\Software\\X", the form passed to registryRuleLocations below.
std::string withoutTrailingBackslash(std::string path) {
  while (path.ends_with('\\')) path.pop_back();
  if (!path.starts_with('\\')) path.insert(0, "\\");
  return path;
}

}  // namespace

std::vector<BrowserLinkEntry> readBrowserLinkEntries(const ScanContext& scan,
                                                     const std::vector<rules::BrowserPageLocation>& pages) {
  EntryReader reader(scan);
  for (const auto& page : pages) {
    const std::string_view tag = page.isSearchPage() ? "<$REG_IESEARCHPAGE>" : "<$REG_IESTARTPAGE>";
    for (const RegistryLocation& at : registryRuleLocations(page.rootName, withoutTrailingBackslash(page.keyPath),
                                                            scan.scope, scan.target.registry()))
      reader.add(at, page.valueName, tag, "about:blank");
  }
  std::vector<PlacedKey> places;
  for (std::string_view key : kTcpIpKeys)
    for (auto& place : machineKeys(scan, key)) places.push_back(std::move(place));
  // Adds a place for each subkey of every machine copy of the interfaces key, keeping that copy's
  // prefix, so per-interface values are read as well.
  for (const PlacedKey& interfaces : machineKeys(scan, kInterfacesKey))
    if (const auto* subkeys = reader.subkeys(interfaces.at))
      for (const std::string& name : *subkeys) places.push_back({interfaces.sub(name), interfaces.prefix});
  // Both value names are tried at every collected place, with an empty replacement rather than the
  // page entries' "about:blank".
  for (const PlacedKey& place : places)
    for (std::string_view name : {"Domain", "SearchList"}) reader.add(place.at, name, "<$REG_TCPHIJACK>", "");
  return std::move(reader.out);
}

}  // namespace kv::scan
