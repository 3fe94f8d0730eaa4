// The fix layer's error type; its particular errors derive from it.
#pragma once

#include "platform/error.h"

namespace kv::fix {

// Backups, archives and fix steps that cannot be made.
class FixError : public platform::Error {
 public:
  using platform::Error::Error;
};

}  // namespace kv::fix
