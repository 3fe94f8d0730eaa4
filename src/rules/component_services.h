// The core's own answers that the components give through their exports and
// that the program uses when a component or an export is missing (placeholder
// expansion: rules/placeholder_expansion.h).
#pragma once

#include <string_view>

namespace kv::rules {

// Whether an advanced parameter list passes for a file. An empty list passes;
// a keyword that is not evaluated fails, so that nothing is reported or
// removed on a condition nobody checked.
bool advancedParametersPass(std::string_view path, std::string_view parameters);

}  // namespace kv::rules
