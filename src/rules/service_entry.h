// The listed threat services ("Includes\Services.tvs" and
// "Includes\AlphaServices.tvs"): one INI section per service, its values
// patterns that an installed service's names must match.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kv::rules {

// An absent pattern value reads as "*" (anything); a present but empty one
// stays empty and matches only an empty name.
struct TServiceEntry {
  std::string FRegistryKey = "*";
  std::string FDisplayName = "*";
  std::string FDescription = "*";
  std::string FObjectName = "*";
  std::string FFilename = "*";  // may hold location placeholders
  std::string FDBAdvFileParams;
  std::string FDBProduct;
  std::string FDBActions;
  std::string FDBDate;
  std::string FDBDetective;

  bool operator==(const TServiceEntry&) const = default;
};

// The names of an installed service that the listed patterns are held
// against (the image path is matched by the service check after expansion).
struct ServiceNames {
  std::string keyName;
  std::string displayName;
  std::string description;
  std::string objectName;
};

// Key name, display name, description and account name each match the
// entry's wildcard pattern, compared with regard to case.
bool matchesServiceNames(const TServiceEntry& entry, const ServiceNames& names);

class TServiceList {
 public:
  // Load empties the list first; Append adds to it. Both add one entry per
  // section of the INI text, in section order.
  void Load(const std::vector<std::string>& iniLines);
  void Append(const std::vector<std::string>& iniLines);

  const std::vector<TServiceEntry>& Entries() const { return entries_; }

 private:
  std::vector<TServiceEntry> entries_;
};

// Loads "Services.tvs" of the "Includes" folder, then appends
// "AlphaServices.tvs" when it is there. False, with the list empty, when
// "Services.tvs" is missing (the scan reports that); a list file that cannot
// be read throws.
bool LoadServiceThreatList(const std::filesystem::path& includesFolder, TServiceList& list);

}  // namespace kv::rules
