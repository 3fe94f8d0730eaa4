/*
 * Maps a scan result to the registry place its fix will change, and exports that place for a
 * backup. RegistrySourceOfResult decides by the rule's action when the result has one, and by its
 * fix type otherwise. WriteRefusalOfResult and ExportForBackup both start from that source: the
 * first asks the hive holding it whether writes are refused, the second produces the backup bytes.
 */
#include "fix/registry_backup.h"

#include "fix/registry_rule.h"
#include "platform/reg_export.h"

namespace kv::fix {
namespace {

using platform::RegView;

std::string subkeyPath(const std::string& key, const std::string& name) {
  // A key path that is just "\" takes the name directly: "\" and "Run" give "\Run"; "A\B" and "C"
  // give "A\B\C".
  if (key == "\\") return key + name;
  return key + "\\" + name;
}

// The value a rule's action reads: the name the scan matched, else the
// rule's own name.
std::optional<RegistryBackupSource> ruleSource(const scan::TMyScanResult& item, RegView view) {
  const auto root = platform::parseRootName(item.InfoValue("RootKey"));
  if (!root) return std::nullopt;
  const std::string path = item.InfoValue("Path");
  const std::string action = item.InfoValue("Action");
  // KeyDelete removes the subkey "Key" of "Path", so the whole subkey is backed up.
  if (action == "KeyDelete") return RegistryBackupSource{*root, subkeyPath(path, item.InfoValue("Key")), {}, view};
  // The value actions change one value, so only the value the action reads is backed up.
  if (action == "ValueDelete" || action == "DataFix" || action == "DataRemove" || action == "ValueChange")
    return RegistryBackupSource{*root, path, RuleValueName(item), view};
  return std::nullopt;
}

}  // namespace

std::optional<RegistryBackupSource> RegistrySourceOfResult(const scan::TMyScanResult& item) {
  // Only the exact text "64" selects the 64-bit view; anything else, including no such line, gives
  // the 32-bit view.
  const RegView view = item.InfoValue("AccessBits") == "64" ? RegView::View64 : RegView::View32;
  // A non-empty Action marks a rule result; its info lines decide, and FFixType is not consulted.
  if (!item.InfoValue("Action").empty()) return ruleSource(item, view);
  switch (item.FFixType) {
    case scan::ftRegistryValue:
    case scan::ftRegistryRemove:
    case scan::ftRegistryChange:
      // FValue may be "name=data" or "name!=data"; only the name part is used.
      return RegistryBackupSource{item.FRootKey, item.FKey, ChangedValueName(item.FValue), view};
    case scan::ftRegistryKey:
      // For a key result, FValue holds the name of the subkey under FKey.
      return RegistryBackupSource{item.FRootKey, subkeyPath(item.FKey, item.FValue), {}, view};
    default:
      return std::nullopt;
  }
}

std::string WriteRefusalOfResult(const platform::Registry& registry, const scan::TMyScanResult& item) {
  const std::optional<RegistryBackupSource> source = RegistrySourceOfResult(item);
  if (!source) return {};
  const auto at = registry.locate(source->root, source->key, source->view);
  // A key that cannot be located gives an empty string, the same answer as a hive that accepts
  // writes.
  return at ? at->hive->writeRefusal() : std::string();
}

std::optional<std::vector<std::uint8_t>> ExportForBackup(const platform::Registry& registry,
                                                         const RegistryBackupSource& source) {
  // A missing key, or a missing value, gives nullopt; the caller treats that as nothing to back
  // up.
  if (!registry.keyExists(source.root, source.key, source.view)) return std::nullopt;
  if (source.value && !registry.value(source.root, source.key, *source.value, source.view)) return std::nullopt;
  platform::ExportOptions options;
  options.form = platform::RegTextForm::Version5;
  options.view = source.view;
  options.withSubkeys = true;
  options.physicalNames = true;
  platform::RegTextWriter out(options.form);
  // With a value named, only that value is exported; otherwise the key with its subkeys.
  if (source.value)
    platform::exportValue(registry, source.root, source.key, *source.value, out, options);
  else
    platform::exportKey(registry, source.root, source.key, out, options);
  return out.bytes();
}

}  // namespace kv::fix
