// The provider database ("Includes\LSP.tvs"): what is known about Winsock
// layered service providers, one INI section per provider GUID.
#pragma once

#include <string>
#include <vector>

#include "rules/legit_status.h"
#include "rules/section_database.h"

namespace kv::rules {

struct TLSPLibraryItem {
  std::string FDescription;
  std::string FFilename;
  std::string FGUID;  // in registry form, as the section names it
  TLSPLegitStatus FLegitStatus = lspUnknown;
  std::string FProtocol;
};

class TLSPLibraryList : public SectionDatabase<TLSPLibraryItem, &TLSPLibraryItem::FGUID> {
 public:
  // Replaces the items with one per section of the file's lines.
  void Load(const std::vector<std::string>& lines);
};

}  // namespace kv::rules
