/*
 * Reads threat-service lists from INI text. Each section becomes a TServiceEntry whose members are
 * filled by value name through a table of pointers to members. The loader reads "Services.tvs" and
 * then appends "AlphaServices.tvs". matchesServiceNames holds an installed service's names against
 * an entry.
 */
#include "rules/service_entry.h"

#include <array>

#include "rules/ini_sections.h"
#include "rules/list_file.h"
#include "rules/wildcard_match.h"

namespace kv::rules {
namespace {

struct ServiceValue {
  const char* name;
  std::string TServiceEntry::*field;
};

// Fields left at their defaults ("*" for patterns, empty otherwise) when the
// section does not carry the value.
constexpr std::array<ServiceValue, 10> kServiceValues = {{
    {"Keyname", &TServiceEntry::FRegistryKey},
    {"DisplayName", &TServiceEntry::FDisplayName},
    {"Description", &TServiceEntry::FDescription},
    {"ObjectName", &TServiceEntry::FObjectName},
    {"ImagePath", &TServiceEntry::FFilename},
    {"AdvFileParams", &TServiceEntry::FDBAdvFileParams},
    {"Product", &TServiceEntry::FDBProduct},
    {"Actions", &TServiceEntry::FDBActions},
    {"Date", &TServiceEntry::FDBDate},
    {"Detective", &TServiceEntry::FDBDetective},
}};

}  // namespace

bool matchesServiceNames(const TServiceEntry& entry, const ServiceNames& names) {
  // All four must match, checked in this order and stopping at the first that fails.
  return matchesWildcard(entry.FRegistryKey, names.keyName, CaseMode::Sensitive) &&
         matchesWildcard(entry.FDisplayName, names.displayName, CaseMode::Sensitive) &&
         matchesWildcard(entry.FDescription, names.description, CaseMode::Sensitive) &&
         matchesWildcard(entry.FObjectName, names.objectName, CaseMode::Sensitive);
}

void TServiceList::Load(const std::vector<std::string>& iniLines) {
  entries_.clear();
  Append(iniLines);
}

void TServiceList::Append(const std::vector<std::string>& iniLines) {
  // A section holding none of the listed values still adds an entry of defaults.
  for (const auto& section : parseIniSections(iniLines)) {
    TServiceEntry entry;
    for (const auto& value : kServiceValues) {
      if (auto text = findIniValue(section, value.name)) entry.*value.field = std::move(*text);
    }
    entries_.push_back(std::move(entry));
  }
}

bool LoadServiceThreatList(const std::filesystem::path& includesFolder, TServiceList& list) {
  // Emptied first, so a missing "Services.tvs" returns false with no entries left over from
  // before.
  list.Load({});
  std::vector<std::string> lines;
  if (!ReadListFile(includesFolder / "Services.tvs", lines)) return false;
  list.Load(lines);
  // The second read starts from an empty vector.
  lines.clear();
  if (ReadListFile(includesFolder / "AlphaServices.tvs", lines)) list.Append(lines);
  return true;
}

}  // namespace kv::rules
