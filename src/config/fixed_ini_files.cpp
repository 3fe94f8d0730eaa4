#include "config/fixed_ini_files.h"

#include <system_error>

#include "config/ini_file.h"

namespace kv::config {
namespace fs = std::filesystem;

namespace {

std::string value(const IniFile& ini, std::string_view section, std::string_view key) {
  return ini.read(section, key).value_or(std::string());
}

}  // namespace

InstallationDefaults readInstallationDefaults(const fs::path& programFolder) {
  const IniFile ini = loadIniFile(programFolder / "Default.ini");
  return {value(ini, "Main", "Skin"), value(ini, "Main", "Language"), value(ini, "Main", "BackupDir")};
}

PortableSettings readPortableSettings(const fs::path& programFolder) {
  const fs::path file = programFolder / "Portable.ini";
  const IniFile ini = loadIniFile(file);
  std::error_code ec;
  return {fs::exists(file, ec), value(ini, "Paths", "DataPath"), value(ini, "Paths", "LogFilesPortable")};
}

AutomationSettings readAutomationSettings(const fs::path& programFolder) {
  const IniFile ini = loadIniFile(programFolder / "Automation.ini");
  return {value(ini, "Scan", "SingleProductScan"), value(ini, "Results", "XMLLocation")};
}

}  // namespace kv::config
