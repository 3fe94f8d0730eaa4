// The extra information of a registry or INI hit: the name=value facts a
// rule records while it is evaluated, which become the result's info lines
// and tell the fix what to do.
#pragma once

#include <string_view>

#include "rules/name_value_list.h"

namespace kv::scan {

// Replaces the value of the first entry of that name (names compared
// without regard to case), or appends an entry.
void setInfo(rules::NameValueList& info, std::string_view name, std::string_view value);
// Appends the entry only when none of that name exists.
void setInfoIfAbsent(rules::NameValueList& info, std::string_view name, std::string_view value);
bool hasInfo(const rules::NameValueList& info, std::string_view name);

}  // namespace kv::scan
