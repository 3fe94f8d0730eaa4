// Any bytes as a client registry file of the old Mozilla browsers: reading
// ends (no offset loop holds it) and lookups walk what was read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "browsers/ns_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto registry = kv::browsers::NsRegistry::parse(std::span<const std::uint8_t>(data, size));
  std::size_t touched = 0;
  for (const auto& entry : registry.keyNames("Common\\Profiles")) {
    touched += registry.value("Common\\Profiles\\" + entry, "directory").value_or("").size();
  }
  touched += registry.keyNames("Users").size();
  return touched == SIZE_MAX;
}
