/*
 * Fills the provider list from INI-style lines, one item per section.
 */
#include "rules/lsp_database.h"

#include "rules/ini_sections.h"

namespace kv::rules {

void TLSPLibraryList::Load(const std::vector<std::string>& lines) {
  items_.clear();
  for (const auto& section : parseIniSections(lines)) {
    // Absent keys give empty strings, and the section name itself becomes the GUID.
    items_.push_back({
        .FDescription = findIniValue(section, "Description").value_or(""),
        .FFilename = findIniValue(section, "Filename").value_or(""),
        .FGUID = section.name,
        .FLegitStatus = lspLegitStatusFromText(findIniValue(section, "Status").value_or("")),
        .FProtocol = findIniValue(section, "Protocol").value_or(""),
    });
  }
}

}  // namespace kv::rules
