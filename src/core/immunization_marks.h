// The check marks of the Immunize page's rows, kept in the data folder's
// "Immunization.ini", section "ImmunizeProfiles": one boolean per row,
// named by its browser name and details. A row without a mark is checked.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "immunize/immunizer_list.h"

namespace kv::core {

inline constexpr const char* kImmunizationMarksFile = "Immunization.ini";

// Whether each row is checked, in row order. A file that cannot be read
// leaves every row checked.
std::vector<bool> readImmunizationMarks(const std::filesystem::path& file,
                                        const std::vector<immunize::TImmunizer>& rows);
// Throws the configuration layer's error naming the file when it cannot be
// written.
void writeImmunizationMarks(const std::filesystem::path& file, const std::vector<immunize::TImmunizer>& rows,
                            const std::vector<bool>& checked);

}  // namespace kv::core
