#include "immunize/immunize_settings.h"

#include "config/tweaks.h"

namespace kv::immunize {

// Builds the immunizer settings from the tweaks, together with the log path and debug flag the
// caller gives.
ImmunizeSettings settingsFromTweaks(const config::TTweaks& tweaks, std::filesystem::path debugLog, bool immuDebug) {
  ImmunizeSettings settings;
  settings.debugLog = std::move(debugLog);
  settings.immuDebug = immuDebug;
  settings.immunizeSystemAccounts = tweaks.TweakBool("ImmunizeSystemAccounts", false);
  std::string address;
  // A missing or empty HostsBlockIP tweak keeps the default address of ImmunizeSettings.
  if (tweaks.TweakString("HostsBlockIP", address) && !address.empty()) settings.hostsBlockAddress = address;
  // Hosts backups stay on unless the tweak turns them off.
  settings.createHostsBackups = tweaks.TweakBool("CreateHostsBackups", true);
  return settings;
}

}  // namespace kv::immunize
