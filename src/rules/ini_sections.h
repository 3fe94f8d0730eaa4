// Sections of an INI text in file order, as the class-ID, provider and
// service lists carry them. Each bracket line starts a section of its own,
// even when its name repeats: the service lists name their sections freely,
// and two sections of one name are still two services. Lines before the
// first section and comment lines (";") are skipped; blanks around names and
// values are dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/name_value_list.h"

namespace kv::rules {

struct IniSection {
  std::string name;
  NameValueList values;
};

std::vector<IniSection> parseIniSections(const std::vector<std::string>& lines);

// The first value named `name` (without regard to case); nullopt when the
// section has none, so that a missing value and an empty one differ.
std::optional<std::string> findIniValue(const IniSection& section, std::string_view name);

}  // namespace kv::rules
