// The internals check's own exclusion list: entries the user chose to leave
// alone, named file text=caption, kept out of every later check.
#pragma once

#include <vector>

#include "core/session.h"
#include "tools/internals_entry.h"

namespace kv::core {

// The entries the exclusion list does not name, in order.
std::vector<tools::TSysInternalsSet> WithoutExcludedInternals(const Session& s,
                                                              std::vector<tools::TSysInternalsSet> entries);

// Adds each entry's name to the list unless it is there, and saves the list
// at once, so that the choice outlives a run that does not end cleanly.
void ExcludeInternals(Session& s, const std::vector<tools::TSysInternalsSet>& entries);

}  // namespace kv::core
