/*
 * Keeps the facts of a name=value list, where names are compared by ANSI case folding. setInfo
 * overwrites the first match or appends a new entry, and setInfoIfAbsent only ever appends.
 */
#include "scan/extra_info.h"

#include <algorithm>

#include "rules/ansi_case.h"

namespace kv::scan {
namespace {

// Gives the first entry whose name equals `name` regardless of case, or end() when none does.
auto findEntry(rules::NameValueList& info, std::string_view name) {
  return std::find_if(info.begin(), info.end(),
                      [&](const auto& entry) { return rules::equalsAnsiNoCase(entry.first, name); });
}

}  // namespace

void setInfo(rules::NameValueList& info, std::string_view name, std::string_view value) {
  const auto entry = findEntry(info, name);
  if (entry != info.end())
    entry->second = value;
  else
    info.emplace_back(name, value);
}

void setInfoIfAbsent(rules::NameValueList& info, std::string_view name, std::string_view value) {
  if (!hasInfo(info, name)) info.emplace_back(name, value);
}

// Uses the same comparison as findEntry, so "Mode" and "MODE" count as one name.
bool hasInfo(const rules::NameValueList& info, std::string_view name) {
  return std::any_of(info.begin(), info.end(),
                     [&](const auto& entry) { return rules::equalsAnsiNoCase(entry.first, name); });
}

}  // namespace kv::scan
