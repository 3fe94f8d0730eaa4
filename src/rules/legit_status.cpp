/*
 * Maps rating texts to statuses by first letter, and statuses to captions.
 */
#include "rules/legit_status.h"

#include <array>

namespace kv::rules {
namespace {

struct StatusRow {
  char letter;
  TLegitStatus status;
  std::string_view caption;
};

constexpr std::array<StatusRow, 4> kStatuses = {{
    {'L', lsLegitimate, "Legitimate"},
    {'X', lsMalware, "Confirmed as malware"},
    {'O', lsOpen, "Open for discussion"},
    {'\0', lsUnknown, "Unknown"},
}};

}  // namespace

TLegitStatus legitStatusFromText(std::string_view text) {
  if (text.empty()) return lsUnknown;
  for (const auto& row : kStatuses) {
    // Only the first character counts, and case matters: "Legit" gives lsLegitimate, while "legit"
    // and "Z" give lsUnknown.
    if (row.letter == text.front()) return row.status;
  }
  return lsUnknown;
}

// Both enumerations list the ratings in the same order.
TLSPLegitStatus lspLegitStatusFromText(std::string_view text) {
  return static_cast<TLSPLegitStatus>(legitStatusFromText(text));
}

// Rows are indexed by status value, so their order must follow the enumeration; a value past the
// fourth row throws.
std::string_view legitStatusCaption(TLegitStatus status) { return kStatuses.at(status).caption; }

}  // namespace kv::rules
