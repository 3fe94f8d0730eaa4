/*
 * Builds the class-ID list from INI sections: each section becomes one item keyed by its section
 * name, and a value the section lacks reads as empty.
 */
#include "rules/clsid_database.h"

#include "rules/ini_sections.h"

namespace kv::rules {

void TCLSIDList::Load(const std::vector<std::string>& lines) {
  items_.clear();
  for (const auto& section : parseIniSections(lines)) {
    const std::string category = findIniValue(section, "Category").value_or("");
    TCLSIDItem item;
    item.FDescription = findIniValue(section, "Description").value_or("");
    item.FFilename = findIniValue(section, "Filename").value_or("");
    // The category flags are case-sensitive substring tests, so one category text can set several
    // of them.
    item.FIsBHO = category.find("BHO") != std::string::npos;
    item.FIsDPF = category.find("CodeStoreDB") != std::string::npos;
    item.FIsToolbar = category.find("Toolbar") != std::string::npos;
    item.FKey = section.name;
    item.FLegitStatus = legitStatusFromText(findIniValue(section, "Confirmed").value_or(""));
    item.FLink = findIniValue(section, "Link").value_or("");
    item.FSource = findIniValue(section, "Source").value_or("");
    items_.push_back(std::move(item));
  }
}

}  // namespace kv::rules
