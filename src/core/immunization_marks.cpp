/*
 * Reads and writes the Immunize page's per-row check marks in an INI file. Each row's mark is kept
 * under the row's CheckMarkName in one section. Reading falls back to "checked" for any row or
 * file it cannot find. Writing first loads the current file, so other keys and sections survive.
 */
#include "core/immunization_marks.h"

#include <exception>

#include "config/ini_file.h"

namespace kv::core {

namespace {

constexpr const char* kSection = "ImmunizeProfiles";

}  // namespace

std::vector<bool> readImmunizationMarks(const std::filesystem::path& file,
                                        const std::vector<immunize::TImmunizer>& rows) {
  // Every row starts checked, so a file that fails to load or lacks a row's key leaves that row
  // checked.
  std::vector<bool> checked(rows.size(), true);
  config::IniFile ini;
  try {
    ini = config::loadIniFile(file);
  } catch (const std::exception&) {
    return checked;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto value = ini.read(kSection, rows[i].CheckMarkName());
    // The test is exact and case-sensitive: only "0" and "false" uncheck a row, so "False", "no"
    // or an empty value all keep it checked.
    if (value) checked[i] = *value != "0" && *value != "false";
  }
  return checked;
}

void writeImmunizationMarks(const std::filesystem::path& file, const std::vector<immunize::TImmunizer>& rows,
                            const std::vector<bool>& checked) {
  config::IniFile ini;
  try {
    // Loading first keeps the file's other sections and keys when the marks are saved back.
    ini = config::loadIniFile(file);
  } catch (const std::exception&) {
    // An unreadable file is replaced by the marks.
  }
  // Only the rows that have a mark are written: with 5 rows and 3 marks, rows 3 and 4 keep
  // whatever the file already held.
  for (std::size_t i = 0; i < rows.size() && i < checked.size(); ++i)
    ini.write(kSection, rows[i].CheckMarkName(), checked[i] ? "1" : "0");
  config::saveIniFile(file, ini);
}

}  // namespace kv::core
