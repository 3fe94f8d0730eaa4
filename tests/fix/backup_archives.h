// Backup archives for the recovery tests: written with the project's ZIP
// writer the way the fix lays them out, or with libzip directly for entry
// names the writer refuses to store.
#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fix/backup_index.h"
#include "fix/recover_manager.h"
#include "fix/zip_archive.h"
#include "platform/reg_types.h"

namespace kv::fix::test {

inline const std::string kPassword = kDefaultBackupPassword;

// 2026-03-01 12:00:00 UTC: an even second, as ZIP entry times need.
inline constexpr std::int64_t kEntryTime = 1772366400;

inline std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

struct Index {
  std::string product = "FunBar Toolbar";
  std::string description = "Adware: FunBar";
  std::string date = "2026-03-01 13:00:00";
  std::string type = "File";
  std::string file;
  std::string destination;
};

// "tvRecovery.ini" as the fix writes it.
inline std::vector<std::uint8_t> indexBytes(const Index& index) {
  return IndexFileBytes(FixIndexFile(
      {index.product, index.description, index.date, index.type, {}, index.file, index.destination}));
}

// Values of every kind a registry backup must bring back exactly, with keys
// below HKEY_LOCAL_MACHINE\SOFTWARE two levels deep.
struct StoredValue {
  std::string key;
  platform::RegValue value;
};

inline const std::vector<StoredValue>& funBarValues() {
  using namespace platform;
  static const std::vector<StoredValue> values = {
      {"FunBar", {"Multi", REG_MULTI_SZ_T, regMultiStringData({"alpha", "Bêta"})}},
      {"FunBar", {"Path", REG_EXPAND_SZ_T, regStringData("%SystemRoot%\\FunBar\\bar.dll")}},
      {"FunBar", {"Big", REG_QWORD_T, regQwordData(0x0123456789ABCDEFull)}},
      {"FunBar", {"Grüße", REG_SZ_T, regStringData("Straße ☃ 東京")}},
      {"FunBar", {"a=b", REG_SZ_T, regStringData("equals")}},
      {"FunBar", {"", REG_SZ_T, regStringData("default")}},
      {"FunBar", {"Count", REG_DWORD_T, regDwordData(42)}},
      {"FunBar\\Level1", {"One", REG_SZ_T, regStringData("1")}},
      {"FunBar\\Level1\\Level2", {"Two", REG_BINARY_T, {1, 2, 3}}},
  };
  return values;
}

struct Entry {
  std::string name;  // a folder ends with "/"
  std::vector<std::uint8_t> data;
  std::uint32_t dosAttributes = 0;
};

inline void writeArchive(const std::filesystem::path& archive, const std::vector<Entry>& entries) {
  ZipArchiveWriter zip(archive, kPassword);
  for (const Entry& e : entries) {
    if (!e.name.empty() && e.name.back() == '/')
      zip.addFolder(e.name, kEntryTime, e.dosAttributes);
    else
      zip.add(e.name, e.data, kEntryTime, e.dosAttributes);
  }
  zip.close();
}

// Stores the names as given, "../x" too, encrypted like a backup.
inline void writeRawArchive(const std::filesystem::path& archive, const std::vector<Entry>& entries) {
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("cannot create " + archive.string());
  for (const Entry& e : entries) {
    zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) zip_source_free(source);
    if (index < 0 || zip_file_set_encryption(zip, index, ZIP_EM_TRAD_PKWARE, kPassword.c_str()) != 0) {
      zip_discard(zip);
      throw std::runtime_error("cannot add " + e.name + " to " + archive.string());
    }
  }
  if (zip_close(zip) != 0) throw std::runtime_error("cannot write " + archive.string());
}

}  // namespace kv::fix::test
