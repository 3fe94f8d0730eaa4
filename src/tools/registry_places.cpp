/*
 * Builds a target's registry scope: its user hives, the main installation with an empty prefix and
 * the target's bitness, and each further installation's prefix and bitness. keyPlaces turns one
 * key into the places where it is read. It asks scan::registryRuleLocations for the locations
 * below HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE. From each location's key path it takes the user
 * hive or the installation prefix. A neighbouring location with the same key path is treated as
 * the other view of the same key, so a view lacking the key is dropped and the one kept is marked.
 */
#include "tools/registry_places.h"

#include "platform/text_codec.h"

namespace kv::tools {
namespace {

using platform::RegRoot;
using platform::RegView;

// Every key below HKEY_USERS that is a user's own hive (a classes hive
// starts nothing).
std::vector<std::string> userHives(const platform::Registry& registry) {
  std::vector<std::string> hives;
  for (std::string& key : registry.subkeys(RegRoot::Users, ""))
    if (!platform::endsWithNoCase(key, "_Classes")) hives.push_back(std::move(key));
  return hives;
}

}  // namespace

scan::RegistryScope scopeOf(const platform::WindowsTarget& target) {
  scan::RegistryScope scope{userHives(target.registry()), {{"", target.is64Bit()}}, target.is64Bit()};
  for (const auto& installation : target.installations())
    scope.installations.push_back({installation.registryPrefix, installation.is64Bit});
  return scope;
}

std::vector<KeyPlace> keyPlaces(const platform::WindowsTarget& target, const scan::RegistryScope& scope,
                                bool user, std::string_view key) {
  // The leading backslash lets the path be measured against the tail of each location's key path.
  const std::string path = "\\" + std::string(key);
  const auto locations = scan::registryRuleLocations(user ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE", path,
                                                     scope, target.registry());
  std::vector<KeyPlace> places;
  for (std::size_t i = 0; i < locations.size(); ++i) {
    KeyPlace place{locations[i], {}, {}, {}};
    const std::string_view keyPath = place.location.keyPath;
    if (user) {
      // The user is the text between the first backslash and the next one: "\U1\Software\Run"
      // gives "U1".
      place.user = std::string(keyPath.substr(1, keyPath.find('\\', 1) - 1));
      place.prefix = place.user;
    } else {
      // The installation is the key path with the leading backslash and the key's own path cut
      // off. Example: with path "\Software\X", the key path "\P1\Software\X" is longer by 3,
      // giving "P1\" and the prefix "P1\SYSTEM". The main installation's key path equals the path,
      // so its prefix stays empty.
      const auto installation = keyPath.substr(1, keyPath.size() - path.size());
      if (!installation.empty()) place.prefix = std::string(installation) + "SYSTEM";
    }
    // The partner is the next location if it has the same key path, else the previous one if it
    // does, else the location itself.
    const std::size_t partner = i + 1 < locations.size() && locations[i + 1].keyPath == keyPath ? i + 1
                                : i > 0 && locations[i - 1].keyPath == keyPath             ? i - 1
                                                                                           : i;
    if (partner != i) {
      const auto exists = [&](const scan::RegistryLocation& at) {
        return target.registry().keyExists(at.root, at.keyPath, at.view);
      };
      // A view without the key adds nothing; a key in neither view (whose
      // views could not be told apart) is one place.
      const bool here = exists(locations[i]);
      const bool there = exists(locations[partner]);
      // A view without the key is skipped when the other view has it. When neither has it, the
      // second of the pair is skipped, so one unmarked place is kept.
      if (!here && (there || partner < i)) continue;
      // The mark names the kept location's own view, and only when at least one view holds the
      // key.
      if (here || there) place.viewMark = place.location.view == RegView::View64 ? "64-bit" : "32-bit";
    }
    places.push_back(std::move(place));
  }
  return places;
}

}  // namespace kv::tools
