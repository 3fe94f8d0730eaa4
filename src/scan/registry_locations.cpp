#include "scan/registry_locations.h"

#include <array>

#include "platform/text_codec.h"

namespace kv::scan {
namespace {

using platform::RegRoot;
using platform::RegView;

// Rules name a root by its long name or by this short one; "HKU" is not
// among them.
struct RuleRoot {
  RegRoot root;
  std::string_view shortName;
};
constexpr std::array<RuleRoot, 7> kRuleRoots = {{
    {RegRoot::ClassesRoot, "HKCR"},
    {RegRoot::CurrentUser, "HKCU"},
    {RegRoot::LocalMachine, "HKLM"},
    {RegRoot::Users, "HKUS"},
    {RegRoot::PerformanceData, "HKPD"},
    {RegRoot::CurrentConfig, "HKCC"},
    {RegRoot::DynData, "HKDD"},
}};

// "SOFTWARE\" this early in a machine key path, after room for an
// installation prefix such as "\PE_D\", puts the key in the SOFTWARE hive,
// the one with a 64-bit view of its own.
constexpr std::string_view kSoftwareKey = "SOFTWARE\\";
constexpr std::size_t kSoftwareKeyWithin = 9;

// Performance data and the dynamic data of Windows 9x exist only in a
// running system; an installation on disk has nothing under them, so such a
// rule finds nothing. HKEY_CURRENT_CONFIG is there: the registry shows the
// current hardware profile of the SYSTEM hive under it.
bool rootHasKeys(RegRoot root) { return root != RegRoot::PerformanceData && root != RegRoot::DynData; }

std::string userKeyPath(std::string_view hive, std::string_view keyPath) {
  std::string out = "\\" + std::string(hive);
  if (!keyPath.empty() && !keyPath.starts_with('\\')) out += '\\';
  out += keyPath;
  return out;
}

std::string installationKeyPath(std::string_view prefix, std::string_view keyPath) {
  if (keyPath.starts_with('\\')) return "\\" + std::string(prefix) + std::string(keyPath.substr(1));
  return std::string(prefix) + std::string(keyPath);
}

// Whether a rule's key has a 64-bit view worth searching besides the 32-bit one.
bool hasOwn64BitView(RegRoot root, std::string_view keyPath) {
  if (root == RegRoot::ClassesRoot) return true;
  if (root != RegRoot::LocalMachine) return false;
  const auto at = platform::foldCase(keyPath).find(kSoftwareKey);
  return at == std::string::npos || at < kSoftwareKeyWithin;
}

// Both views reach the same key when Wow6432Node does not redirect it.
bool viewsShareKey(const platform::Registry& registry, RegRoot root, const std::string& keyPath) {
  const auto in32 = registry.locate(root, keyPath, RegView::View32);
  const auto in64 = registry.locate(root, keyPath, RegView::View64);
  return in32 && in64 && in32->hive == in64->hive && in32->path.size() == in64->path.size() &&
         platform::keyPathStartsWith(in32->path, in64->path);
}

void addViews(std::vector<RegistryLocation>& out, const platform::Registry& registry, RegRoot root,
              std::string keyPath, bool with64BitView) {
  const bool both = with64BitView && !viewsShareKey(registry, root, keyPath);
  out.push_back({root, keyPath, RegView::View32});
  if (both) out.push_back({root, std::move(keyPath), RegView::View64});
}

enum class Search { Rule, MruList };

std::vector<RegistryLocation> locations(std::string_view rootName, std::string_view keyPath, const RegistryScope& scope,
                                        const platform::Registry& registry, Search search) {
  const auto root = ruleRootKey(rootName);
  if (!root || !rootHasKeys(*root)) return {};
  std::vector<RegistryLocation> out;
  if (*root == RegRoot::CurrentUser) {
    for (const auto& hive : scope.userHives)
      out.push_back({RegRoot::Users, userKeyPath(hive, keyPath), RegView::View32});
    return out;
  }
  if (search == Search::MruList && *root != RegRoot::LocalMachine) {
    out.push_back({*root, std::string(keyPath), RegView::View32});
    return out;
  }
  // Without a list the target alone is searched, its key paths as written.
  const std::vector<ScannedInstallation> targetAlone{{"", scope.system64Bit}};
  for (const auto& installation : scope.installations.empty() ? targetAlone : scope.installations) {
    std::string path = installationKeyPath(installation.registryPrefix, keyPath);
    // The target's own bitness is the system's; an MRU list takes both views
    // of every 64-bit installation, a rule only those its key has.
    const bool installation64 = installation.registryPrefix.empty() ? scope.system64Bit : installation.is64Bit;
    const bool with64 = installation64 && (search == Search::MruList ||
                                           (scope.system64Bit && hasOwn64BitView(*root, path)));
    addViews(out, registry, *root, std::move(path), with64);
  }
  return out;
}

}  // namespace

std::optional<RegRoot> ruleRootKey(std::string_view name) {
  for (const auto& entry : kRuleRoots)
    if (name == entry.shortName || name == platform::rootLongName(entry.root)) return entry.root;
  return std::nullopt;
}

std::vector<RegistryLocation> registryRuleLocations(std::string_view rootName, std::string_view keyPath,
                                                    const RegistryScope& scope, const platform::Registry& registry) {
  return locations(rootName, keyPath, scope, registry, Search::Rule);
}

std::vector<RegistryLocation> mruListLocations(std::string_view rootName, std::string_view keyPath,
                                               const RegistryScope& scope, const platform::Registry& registry) {
  return locations(rootName, keyPath, scope, registry, Search::MruList);
}

}  // namespace kv::scan
