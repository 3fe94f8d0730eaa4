// The one error type of the registry layer: what failed and where.
#pragma once

#include <stdexcept>
#include <string>

namespace kv::platform {

struct RegistryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace kv::platform
