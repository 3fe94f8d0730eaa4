/*
 * Converts the proxy between its "user:password@host:port" text and ProxySettings, and keeps that
 * text in the Proxy section of a file in the data folder. Loading refuses a file others can
 * access, and saving a proxy without a host removes the file.
 */
#include "update/proxy_settings.h"

#include <sys/stat.h>

#include <stdexcept>

#include "config/ini_file.h"

namespace kv::update {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSection = "Proxy";
constexpr const char* kAddressKey = "Address";

}  // namespace

ProxySettings parseProxyAddress(std::string_view address) {
  ProxySettings proxy;
  std::string_view server = address;
  // For "u:p:x@h:3128" this gives user "u", password "p:x", host "h" and port "3128". "@h" leaves
  // the user empty, so no login is used.
  if (const auto at = address.rfind('@'); at != std::string_view::npos) {
    const std::string_view credentials = address.substr(0, at);
    server = address.substr(at + 1);
    const auto colon = credentials.find(':');
    proxy.user = credentials.substr(0, colon);
    if (colon != std::string_view::npos) proxy.password = credentials.substr(colon + 1);
  }
  const auto colon = server.find(':');
  proxy.host = server.substr(0, colon);
  proxy.port = colon == std::string_view::npos ? "80" : std::string(server.substr(colon + 1));
  proxy.useLogin = !proxy.user.empty();
  return proxy;
}

std::string formatProxyAddress(const ProxySettings& proxy) {
  if (!proxy.enabled()) return {};
  // An empty port is written as kDefaultProxyPort.
  const std::string port = proxy.port.empty() ? std::to_string(kDefaultProxyPort) : proxy.port;
  std::string address = proxy.host + ":" + port;
  if (proxy.useLogin) address = proxy.user + ":" + proxy.password + "@" + address;
  return address;
}

ProxySettings loadProxySettings(const fs::path& dataFolder) {
  const fs::path file = dataFolder / kProxyFile;
  struct stat status {};
  // lstat does not follow links, so a link fails the regular-file test below rather than being
  // read. Any lstat failure, such as a missing file, means no proxy.
  if (::lstat(file.c_str(), &status) != 0) return {};
  if (!S_ISREG(status.st_mode) || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    throw std::runtime_error("proxy settings " + file.string() + " are not a private file (mode 0600)");
  const auto address = config::loadIniFile(file).read(kSection, kAddressKey);
  return address ? parseProxyAddress(*address) : ProxySettings{};
}

void saveProxySettings(const fs::path& dataFolder, const ProxySettings& proxy) {
  const fs::path file = dataFolder / kProxyFile;
  if (!proxy.enabled()) {
    std::error_code ec;
    // A file that is already gone is not an error; remove errors are ignored.
    fs::remove(file, ec);
    return;
  }
  config::IniFile ini;
  ini.write(kSection, kAddressKey, formatProxyAddress(proxy));
  config::saveIniFile(file, ini);
}

}  // namespace kv::update
