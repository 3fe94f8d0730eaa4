// The proxy the updater goes through. The address text keeps the form users
// type and other programs show ("user:password@host:port"); it is stored in
// plain text in a file of the data folder that only the account can read,
// never scrambled into the settings.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kv::update {

inline constexpr const char* kProxyFile = "Proxy.ini";
inline constexpr int kDefaultProxyPort = 8080;

struct ProxySettings {
  std::string host;  // empty: no proxy
  std::string port = std::to_string(kDefaultProxyPort);
  std::string user;
  std::string password;
  bool useLogin = false;

  bool enabled() const { return !host.empty(); }
  bool operator==(const ProxySettings&) const = default;
};

// The last "@" ends the credentials, which split at their first ":"; the
// server splits into host and port at its first ":", the port being "80"
// when it has none. A login is used when there is a user name.
ProxySettings parseProxyAddress(std::string_view address);
// "host:port", after "user:password@" when the login is used; empty for no
// proxy.
std::string formatProxyAddress(const ProxySettings& proxy);

// A missing file means no proxy. Throws std::runtime_error naming the file
// when it is there and cannot be read, or others may read it.
ProxySettings loadProxySettings(const std::filesystem::path& dataFolder);
// Written through a temporary file with mode 0600; a proxy without a host
// removes the file. Throws platform::FileWriteError.
void saveProxySettings(const std::filesystem::path& dataFolder, const ProxySettings& proxy);

}  // namespace kv::update
