// What the first-run wizard offers besides the language: a copy of the
// installation's hives, the browser's proxy for the updater, and whether
// the updater is there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/session.h"

namespace kv::core {

struct RegistryBackup {
  std::filesystem::path folder;
  std::vector<std::string> failures;  // one line per hive not copied
};
// Copies every hive the run has open, with its logs, into the data folder's
// hive copies.
RegistryBackup backUpRegistry(Session& s);

// The current user's Internet Explorer proxy when it is switched on: the
// server for "http=" when the setting names one per protocol, else the
// whole setting; nullopt when it is off or empty.
std::optional<std::string> browserProxyServer(const Session& s);
// Makes that server ("host:port") the updater's proxy. Throws what the
// proxy file's write throws.
void useProxyServer(const Session& s, const std::string& server);

bool updaterAvailable(const Session& s);

}  // namespace kv::core
