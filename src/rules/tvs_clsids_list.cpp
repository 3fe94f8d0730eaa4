#include "rules/tvs_clsids_list.h"

#include "rules/ini_sections.h"
#include "rules/list_file.h"

namespace kv::rules {

void TTVSCLSIDsList::LoadFromFile(const std::filesystem::path& path) {
  Clear();
  std::vector<std::string> lines;
  ReadListFile(path, lines);
  for (const auto& section : parseIniSections(lines)) {
    // Only an exact "X" counts here; the database itself rates by first letter.
    const bool confirmed = findIniValue(section, "Confirmed") == "X";
    const bool downloaded = findIniValue(section, "Category").value_or("").find("CodeStoreDB") != std::string::npos;
    if (confirmed && downloaded) Add(section.name + "=" + findIniValue(section, "Description").value_or(""));
  }
  Sort();
}

}  // namespace kv::rules
