// The error of a registry read or write: what failed and where.
#pragma once

#include <string>

#include "platform/error.h"

namespace kv::platform {

class RegistryError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

}  // namespace kv::platform
