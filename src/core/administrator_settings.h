// The administrator's settings: "Administrator.ini" beside the program, so
// only whoever may change the program folder sets them. They are plain text;
// the configuration password is kept only as its salted hash.
//   [Administrator]
//   WebAddress=https://intranet.example/security   replaces the product's web address
//   ReportMail=helpdesk@example.org                where reports are mailed
//   RemoteConfiguration=https://intranet.example/tarvexkv.ini
//   ConfigPassword=pbkdf2-sha256$...                from hashConfigPassword
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "config/config_password.h"
#include "update/http_fetch.h"

namespace kv::core {

inline constexpr const char* kAdministratorFile = "Administrator.ini";

struct AdministratorSettings {
  std::string webAddress;
  std::string reportMail;
  std::string remoteConfiguration;  // an http(s) address or an absolute file path
  config::ConfigPassword password;
};

// A missing or unreadable file gives no administrator settings.
AdministratorSettings readAdministratorSettings(const std::filesystem::path& programFolder);

// Fetches the remote configuration into the data folder's "Remote
// Configuration.ini". The copy is replaced only by a whole 2xx answer (or
// the whole file), through a temporary file, so a server error page never
// becomes settings and a failed fetch keeps the last good copy. Returns why
// it failed, or nullopt; a location of another kind fetches nothing.
std::optional<std::string> fetchRemoteConfiguration(const std::string& location,
                                                    const std::filesystem::path& dataFolder,
                                                    const update::FetchOptions& options);

}  // namespace kv::core
