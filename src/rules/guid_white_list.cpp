/*
 * Protects the untrimmed text before each line's first "="; duplicates collapse and lookups ignore
 * case.
 */
#include "rules/guid_white_list.h"

namespace kv::rules {

void ClassIdWhiteList::Load(const std::vector<std::string>& lines) {
  ids_.clear();
  for (const auto& line : lines) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) ids_.insert(line.substr(0, eq));
  }
}

bool ClassIdWhiteList::Protects(std::string_view classId) const { return ids_.contains(classId); }

}  // namespace kv::rules
