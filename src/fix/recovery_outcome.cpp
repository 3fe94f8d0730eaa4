/*
 * Joins failure texts for a recovery outcome into one line and caps how many are shown.
 */
#include "fix/recovery_outcome.h"

namespace kv::fix {

std::string JoinFailures(const std::vector<std::string>& failures, std::size_t shown) {
  std::string text;
  for (std::size_t i = 0; i < failures.size() && i < shown; ++i) text += (i == 0 ? "" : "; ") + failures[i];
  // With seven failures and shown 5, five texts follow, then "; and 2 more".
  if (failures.size() > shown) text += "; and " + std::to_string(failures.size() - shown) + " more";
  return text;
}

}  // namespace kv::fix
