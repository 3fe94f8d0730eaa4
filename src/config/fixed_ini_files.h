// The fixed INI files of the program folder that installation and
// automation leave for the program: "Default.ini", "Portable.ini" and
// "Automation.ini". A missing file or key gives an empty text.
#pragma once

#include <filesystem>
#include <string>

namespace kv::config {

struct InstallationDefaults {  // "Default.ini", section "Main"
  std::string skin;
  std::string language;
  std::string backupDir;
};

struct PortableSettings {  // "Portable.ini", section "Paths"
  bool present = false;    // the file exists
  std::string dataPath;
  std::string logFilesPortable;
};

struct AutomationSettings {  // "Automation.ini"
  std::string singleProductScan;  // section "Scan"
  std::string xmlLocation;        // section "Results"
};

// Throw IniReadError for a file that exists but cannot be read.
InstallationDefaults readInstallationDefaults(const std::filesystem::path& programFolder);
PortableSettings readPortableSettings(const std::filesystem::path& programFolder);
AutomationSettings readAutomationSettings(const std::filesystem::path& programFolder);

}  // namespace kv::config
