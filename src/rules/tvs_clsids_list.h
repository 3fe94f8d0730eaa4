// The downloaded controls that the class-ID database confirms as malware,
// as "class ID=description" entries sorted without regard to case; the
// immunizers block them.
#pragma once

#include <filesystem>

#include "rules/tvs_list.h"

namespace kv::rules {

class TTVSCLSIDsList : public TTVSList {
 public:
  // Empties the list, then takes every section of the class-ID database whose
  // "Confirmed" is exactly "X" and whose "Category" names "CodeStoreDB". A
  // missing file leaves it empty; an unreadable one throws.
  void LoadFromFile(const std::filesystem::path& path);
};

}  // namespace kv::rules
