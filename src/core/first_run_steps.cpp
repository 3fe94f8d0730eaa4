/*
 * Backs the first-run wizard's offers: a copy of every open hive, the current user's browser proxy
 * saved for the updater, and a check that the updater program exists. Each reads the target's
 * registry or paths through the session. A hive that fails to copy is collected as a message
 * instead of stopping the others.
 */
#include "core/first_run_steps.h"

#include <exception>

#include "update/proxy_settings.h"
#include "update/updater_handover.h"

namespace kv::core {
namespace {

constexpr const char* kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

}  // namespace

RegistryBackup backUpRegistry(Session& s) {
  RegistryBackup backup{s.target->hiveCopies(), {}};
  for (const auto& hive : s.target->registry().hives()) {
    try {
      // One hive's failure is recorded, and the loop goes on with the rest.
      hive->backUp();
    } catch (const std::exception& e) {
      backup.failures.emplace_back(e.what());
    }
  }
  return backup;
}

std::optional<std::string> browserProxyServer(const Session& s) {
  const platform::Registry& registry = s.target->registry();
  const auto enabled = registry.value(platform::RegRoot::CurrentUser, kInternetSettings, "ProxyEnable");
  // A missing value, a value of another type, or one shorter than four bytes counts as switched
  // off.
  if (!enabled || enabled->type != platform::REG_DWORD_T || enabled->data.size() < 4) return std::nullopt;
  // All four bytes zero means the DWORD is 0, whatever the byte order, so the proxy is off.
  if (enabled->data[0] == 0 && enabled->data[1] == 0 && enabled->data[2] == 0 && enabled->data[3] == 0)
    return std::nullopt;
  std::string server = registry.stringValue(platform::RegRoot::CurrentUser, kInternetSettings, "ProxyServer")
                           .value_or("");
  // Example: "http=proxy:8080;https=other:443" gives "proxy:8080". A setting without "http=", such
  // as "proxy:3128", is returned whole.
  if (const std::size_t http = server.find("http="); http != std::string::npos) {
    server = server.substr(http + 5);
    server = server.substr(0, server.find(';'));
  }
  if (server.empty()) return std::nullopt;
  return server;
}

void useProxyServer(const Session& s, const std::string& server) {
  update::saveProxySettings(s.folders.data, update::parseProxyAddress(server));
}

bool updaterAvailable(const Session& s) {
  const std::vector<std::string> command = update::updaterCommand(s.programFolder, s.folders.data, {});
  std::error_code ec;
  // An empty command, or a first element that is not a regular file, means no updater.
  return !command.empty() && std::filesystem::is_regular_file(command.front(), ec);
}

}  // namespace kv::core
