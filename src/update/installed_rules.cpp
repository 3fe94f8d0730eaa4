/*
 * installedRulesRoot picks the folder to read, and rulesInstallRoot starts from the same choice
 * but moves to the data folder when the program folder or its rule folder cannot be written.
 * Release dates are read from and recorded in the downloaded.ini below the chosen root.
 */
#include "update/installed_rules.h"

#include <unistd.h>

#include "config/ini_file.h"
#include "update/update_index.h"

namespace kv::update {
namespace {

namespace fs = std::filesystem;

constexpr const char* kReleaseDateKey = "ReleaseDate";

fs::path downloadedFile(const fs::path& root) { return root / kUpdatesFolder / kDownloadedFile; }

// access checks the real user's permission, and it also fails for a missing folder.
bool writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

}  // namespace

fs::path installedRulesRoot(const fs::path& programFolder, const fs::path& dataFolder) {
  std::error_code ec;
  return fs::is_regular_file(downloadedFile(dataFolder), ec) ? dataFolder : programFolder;
}

fs::path rulesInstallRoot(const fs::path& programFolder, const fs::path& dataFolder) {
  const fs::path root = installedRulesRoot(programFolder, dataFolder);
  if (root == dataFolder) return root;
  // The swap renames the rule folder, so its parent must take new names.
  return writable(programFolder) && writable(programFolder / kRulesFolder) ? programFolder : dataFolder;
}

std::string installedReleaseDate(const fs::path& root, std::string_view package) {
  try {
    const auto date = config::loadIniFile(downloadedFile(root)).read(package, kReleaseDateKey);
    return date && isReleaseDate(*date) ? *date : std::string();
  } catch (const config::IniReadError&) {
    return {};
  }
}

void recordInstalledPackage(const fs::path& root, std::string_view package, std::string_view releaseDate) {
  const fs::path file = downloadedFile(root);
  config::IniFile ini;
  try {
    // Loading first keeps the other packages' sections; only this package's date is replaced.
    ini = config::loadIniFile(file);
  } catch (const config::IniReadError&) {
    // An unreadable record is replaced by one that names what is installed.
  }
  ini.write(package, kReleaseDateKey, releaseDate);
  config::saveIniFile(file, ini);
}

}  // namespace kv::update
