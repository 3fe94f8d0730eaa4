// Builds the location placeholder tables of a target: the single table from
// the target's own installation (its 64-bit then its 32-bit registry view),
// the multi table from it, from every further installation mounted beside it
// and from every user key under HKEY_USERS.
#pragma once

#include "platform/windows_target.h"
#include "rules/placeholder_tables.h"

namespace kv::rules {

// Reads only; an unreadable source leaves its placeholder to the next one.
// Build after every hive the run wants is mounted (further installations
// included), before the first scan.
PlaceholderTables buildPlaceholderTables(const platform::WindowsTarget& target);

}  // namespace kv::rules
