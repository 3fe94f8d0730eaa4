// What the administrator and the command line decide about immunizing,
// read once when the immunizers are made.
#pragma once

#include <filesystem>
#include <string>

namespace kv::config {
class TTweaks;
}

namespace kv::immunize {

struct ImmunizeSettings {
  // Where the registry immunizers report keys they could not change.
  std::filesystem::path debugLog;
  // Also report keys that survive an undo, and mark each run in the log.
  bool immuDebug = false;
  // The system accounts' hives are immunized too.
  bool immunizeSystemAccounts = false;
  // What the hosts file maps the listed hosts to.
  std::string hostsBlockAddress = "127.0.0.1";
  // The hosts file is copied aside before it is rewritten.
  bool createHostsBackups = true;
};

// The tweaks "ImmunizeSystemAccounts", "HostsBlockIP" and
// "CreateHostsBackups" over the defaults.
ImmunizeSettings settingsFromTweaks(const config::TTweaks& tweaks, std::filesystem::path debugLog, bool immuDebug);

}  // namespace kv::immunize
