// The program's own expansion of location placeholders in rule fields, over
// the tables built for the target. The tools component answers with the same
// code; the program falls back on it when the component is missing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/placeholder_tables.h"

namespace kv::rules {

// A multi expansion never yields more texts than this; the combinations past
// it are dropped (a hostile disk can hold any number of users and PATH
// entries).
inline constexpr std::size_t kMaxMultiTexts = 10000;

// Both expansions go once through the text, in time linear in its length
// (and, for the multi expansion, in what it yields); a value put in is never
// searched again.

// Every single-table placeholder in `text` replaced by its value; later
// entries win, and one without a value stays as written. In a regular
// expression text (beginning with "<regexpr>" or holding "=<regexpr>") the
// value is escaped so that the path matches itself.
std::string expandPlaceholdersSingle(const PlaceholderTables& tables, std::string_view text);

// One text for every combination of the values of the multi-table
// placeholders in `text`; no text when one of them has no value, `text`
// itself when it holds none.
std::vector<std::string> expandPlaceholdersMulti(const PlaceholderTables& tables, std::string_view text);

}  // namespace kv::rules
