// The config layer's error type; its particular errors derive from it.
#pragma once

#include "platform/error.h"

namespace kv::config {

// Settings, INI and message files that cannot be read or written.
class ConfigError : public platform::Error {
 public:
  using platform::Error::Error;
};

}  // namespace kv::config
