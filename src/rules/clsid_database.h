// The class-ID database ("Includes\CLSIDs.tvs"): what is known about browser
// helpers, toolbars and downloaded controls, one INI section per class ID.
#pragma once

#include <string>
#include <vector>

#include "rules/legit_status.h"
#include "rules/section_database.h"

namespace kv::rules {

struct TCLSIDItem {
  std::string FDescription;
  std::string FFilename;
  bool FIsBHO = false;
  bool FIsDPF = false;
  bool FIsToolbar = false;
  std::string FKey;  // the class ID with braces, as the section names it
  TLegitStatus FLegitStatus = lsUnknown;
  std::string FLink;
  std::string FSource;

  bool operator==(const TCLSIDItem&) const = default;
};

class TCLSIDList : public SectionDatabase<TCLSIDItem, &TCLSIDItem::FKey> {
 public:
  // Replaces the items with one per section of the file's lines.
  void Load(const std::vector<std::string>& lines);
};

}  // namespace kv::rules
