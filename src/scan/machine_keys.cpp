/*
 * Builds the placed keys the COM, browser-extension and system kinds search. machineKeys runs
 * registryRuleLocations under HKEY_LOCAL_MACHINE once per installation and tags each location with
 * that installation's registry prefix. userKeys runs it once under HKEY_CURRENT_USER over the
 * whole scope, with an empty prefix.
 */
#include "scan/machine_keys.h"

namespace kv::scan {

std::vector<PlacedKey> machineKeys(const ScanContext& scan, std::string_view path) {
  std::vector<PlacedKey> out;
  // With no installations listed, the target is searched on its own: one entry with an empty
  // prefix and the scope's 64-bit flag.
  const std::vector<ScannedInstallation> targetAlone{{"", scan.scope.system64Bit}};
  const auto& installations = scan.scope.installations.empty() ? targetAlone : scan.scope.installations;
  for (const auto& installation : installations) {
    // The scope is narrowed to this one installation, so every location found here can carry its
    // prefix.
    const RegistryScope one{{}, {installation}, scan.scope.system64Bit};
    for (auto& at : registryRuleLocations("HKEY_LOCAL_MACHINE", "\\" + std::string(path), one,
                                          scan.target.registry()))
      out.push_back({std::move(at), installation.registryPrefix});
  }
  return out;
}

std::vector<PlacedKey> userKeys(const ScanContext& scan, std::string_view path) {
  std::vector<PlacedKey> out;
  for (auto& at : registryRuleLocations("HKEY_CURRENT_USER", "\\" + std::string(path), scan.scope,
                                        scan.target.registry()))
    out.push_back({std::move(at), ""});
  return out;
}

}  // namespace kv::scan
