// The rules layer's error type; its particular errors derive from it.
#pragma once

#include "platform/error.h"

namespace kv::rules {

// Rule files, list files and rule text that cannot be read or used.
class RuleError : public platform::Error {
 public:
  using platform::Error::Error;
};

}  // namespace kv::rules
