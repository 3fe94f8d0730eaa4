// The index that every backup archive carries: an INI file "tvRecovery.ini"
// with one section "Main1" saying what the backup is, when it was made, for
// which product and where its content belongs.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_file.h"

namespace kv::fix {

inline constexpr std::string_view kRecoveryIndexName = "tvRecovery.ini";
inline constexpr std::string_view kRecoveryExportName = "tvRecovery.reg";

// "yyyy-mm-dd hh:nn:ss" in the machine's local time.
std::string BackupDateText(std::chrono::system_clock::time_point time);

struct BackupIndex {
  std::string product;
  std::string description;
  std::string date;
  std::string type;  // "File", "Directory" or "Registry"
  std::string source;
  std::string file;
  std::string destination;
};

// The fix's key order: Product, Description, Date, Type, File, Source (left
// out when empty), Destination.
config::IniFile FixIndexFile(const BackupIndex& index);
// The system tools' key order: Product, Description, Date, Type, Source,
// File, Destination.
config::IniFile ToolIndexFile(const BackupIndex& index);

// The file's bytes as an archive stores them (8-bit, the INI code page).
std::vector<std::uint8_t> IndexFileBytes(const config::IniFile& ini);

}  // namespace kv::fix
