/*
 * Reads the administrator file in the program folder and fetches the remote configuration it may
 * name. readAdministratorSettings leaves each field empty when its key is absent, or all of them
 * when the file cannot be read. fetchRemoteConfiguration accepts an http or https address or an
 * absolute local path, with the same size limit as an INI file. It writes the text into the data
 * folder under the remote settings name, where loadSettingsAtStart then finds it.
 */
#include "core/administrator_settings.h"

#include <fstream>
#include <iterator>

#include "config/ini_file.h"
#include "config/settings_startup.h"
#include "platform/durable_file.h"

namespace kv::core {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSection = "Administrator";

std::string readLocalFile(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  // Files over the INI size limit are refused before anything is read.
  if (ec || size > config::kMaxIniFileSize) throw std::runtime_error("cannot read " + file.string());
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + file.string());
  return text;
}

}  // namespace

AdministratorSettings readAdministratorSettings(const fs::path& programFolder) {
  AdministratorSettings settings;
  try {
    const config::IniFile ini = config::loadIniFile(programFolder / kAdministratorFile);
    settings.webAddress = ini.read(kSection, "WebAddress").value_or("");
    settings.reportMail = ini.read(kSection, "ReportMail").value_or("");
    settings.remoteConfiguration = ini.read(kSection, "RemoteConfiguration").value_or("");
    settings.password = config::ConfigPassword(ini.read(kSection, "ConfigPassword").value_or(""));
  } catch (const config::IniReadError&) {
    // Unreadable settings of the administrator are ignored, as malformed ones are.
  }
  return settings;
}

std::optional<std::string> fetchRemoteConfiguration(const std::string& location, const fs::path& dataFolder,
                                                    const update::FetchOptions& options) {
  std::string text;
  try {
    // A relative path, or any other scheme, fetches nothing and returns nullopt, the same result
    // as success.
    if (location.starts_with("http://") || location.starts_with("https://"))
      text = update::fetchText(location, options, config::kMaxIniFileSize, update::kUpdateHttpStatus);
    else if (fs::path(location).is_absolute())
      text = readLocalFile(location);
    else
      return std::nullopt;
    // The text is complete before this write. A fetch or read that throws never reaches it, so the
    // data folder's file is untouched.
    platform::writeFileDurably(dataFolder / config::kRemoteSettingsFile, text);
  } catch (const std::exception& e) {
    return std::string("remote configuration: ") + e.what();
  }
  return std::nullopt;
}

}  // namespace kv::core
