// What both component libraries share: the export marker and the strings
// they hand out, which come back through their "FreeString" export.
#pragma once

#include <string_view>

#define KV_COMPONENT_EXPORT extern "C" __attribute__((visibility("default")))

namespace kv::components {

// A malloc'ed, zero-terminated copy; null when memory is short.
char* newString(std::string_view text);

}  // namespace kv::components
