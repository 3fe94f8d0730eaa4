/*
 * Scans the entries in order with a case-insensitive name comparison, so the first duplicate wins.
 */
#include "rules/name_value_list.h"

#include "rules/ansi_case.h"

namespace kv::rules {

std::string valueOf(const NameValueList& list, std::string_view name) {
  for (const auto& [entryName, value] : list)
    if (equalsAnsiNoCase(entryName, name)) return value;
  return {};
}

}  // namespace kv::rules
