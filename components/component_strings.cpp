/*
 * Copies strings into malloc'ed buffers for the components' exports and frees them through
 * FreeString.
 */
#include "component_strings.h"

#include <cstdlib>
#include <cstring>

namespace kv::components {

char* newString(std::string_view text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace kv::components

KV_COMPONENT_EXPORT void FreeString(char* text) { std::free(text); }
