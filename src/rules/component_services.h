// The core's own answers that the components give through their exports and
// that the program uses when a component or an export is missing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

// Single and multi expansion of location placeholders. No placeholder is
// known to this layer yet: a text comes back as written, the way an unknown
// placeholder stays as written.
std::string expandPlaceholdersSingle(std::string_view text);
std::vector<std::string> expandPlaceholdersMulti(std::string_view text);

// Whether an advanced parameter list passes for a file. An empty list passes;
// a keyword that is not evaluated fails, so that nothing is reported or
// removed on a condition nobody checked.
bool advancedParametersPass(std::string_view path, std::string_view parameters);

}  // namespace kv::rules
