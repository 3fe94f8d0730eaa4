/*
 * Decides which extra hives a run mounts: switches applied over a default set by the tweak. It
 * also records the executable once in the hive manager's list of apps.
 */
#include "core/hive_mask.h"

#include <algorithm>
#include <vector>

#include "platform/reg_types.h"

namespace kv::core {

HiveMask computeHiveMask(const CommandLine& commandLine, bool disableUserHivesTweak) {
  auto given = [&](const char* name) { return commandLine.hasSwitch(name, SwitchPrefix::SlashOrDash); };
  // Offline there are no terminal-services sessions, so only the tweak keeps
  // other users' hives out.
  HiveMask mask{!disableUserHivesTweak, false};
  // The switches apply in this fixed order, so later ones win. "allhives" with "nouserhives"
  // mounts other installations but not other users.
  if (given("allhives")) mask = {true, true};
  if (given("externalhives")) mask.otherInstallations = true;
  if (given("userhives")) mask.otherUsers = true;
  if (given("nouserhives")) mask.otherUsers = false;
  return mask;
}

void registerHiveManagerApp(platform::Registry& ownRegistry, const std::filesystem::path& executable) {
  const auto root = platform::RegRoot::LocalMachine;
  std::vector<std::string> apps;
  // A missing value, or one of another type, starts from an empty list.
  if (auto value = ownRegistry.value(root, kHiveManagerKey, "Apps"); value && value->type == platform::REG_MULTI_SZ_T)
    apps = platform::regDataAsMultiString(value->data);
  // The comparison is exact, case included. A path already listed leaves the value unwritten.
  if (std::find(apps.begin(), apps.end(), executable.string()) != apps.end()) return;
  apps.push_back(executable.string());
  ownRegistry.setValue(root, kHiveManagerKey, {"Apps", platform::REG_MULTI_SZ_T, platform::regMultiStringData(apps)});
}

}  // namespace kv::core
