/*
 * Passes a parameter list only when every character is a blank, tab or comma; the path is unused.
 */
#include "rules/component_services.h"

#include <algorithm>

namespace kv::rules {

bool advancedParametersPass(std::string_view, std::string_view parameters) {
  return std::all_of(parameters.begin(), parameters.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == ','; });
}

}  // namespace kv::rules
