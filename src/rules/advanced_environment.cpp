/*
 * Keeps variables as name/value pairs in a vector, in the order each name was first set, and finds
 * them by a linear search with platform::equalsNoCase. Replacing a value keeps its position, so
 * text() lists names in first-set order.
 */
#include "rules/advanced_environment.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace kv::rules {

bool AdvancedEnvironment::set(std::string_view name, std::string_view value) {
  // Checked before the lookup, so a value that is too long also leaves an existing variable
  // unchanged.
  if (value.size() > kMaxEnvironmentValue) return false;
  const auto it = std::find_if(variables_.begin(), variables_.end(),
                               [&](const auto& v) { return platform::equalsNoCase(v.first, name); });
  if (it != variables_.end()) {
    it->second = value;
    return true;
  }
  // Only a new name counts against the cap; replacing a value still works when the environment is
  // full.
  if (variables_.size() >= kMaxEnvironmentVariables) return false;
  variables_.emplace_back(name, value);
  return true;
}

std::optional<std::string> AdvancedEnvironment::get(std::string_view name) const {
  const auto it = std::find_if(variables_.begin(), variables_.end(),
                               [&](const auto& v) { return platform::equalsNoCase(v.first, name); });
  if (it == variables_.end()) return std::nullopt;
  return it->second;
}

void AdvancedEnvironment::remove(std::string_view name) {
  std::erase_if(variables_, [&](const auto& v) { return platform::equalsNoCase(v.first, name); });
}

std::string AdvancedEnvironment::text() const {
  std::string out;
  for (const auto& [name, value] : variables_) out += name + "=" + value + "\n";
  return out;
}

}  // namespace kv::rules
