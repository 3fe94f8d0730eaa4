// The core layer's error type; its particular errors derive from it.
#pragma once

#include "platform/error.h"

namespace kv::core {

// Targets, data folders, command lines and channels the program cannot use.
class CoreError : public platform::Error {
 public:
  using platform::Error::Error;
};

}  // namespace kv::core
