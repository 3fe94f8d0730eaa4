// The scan layer's error type; its particular errors derive from it.
#pragma once

#include "platform/error.h"

namespace kv::scan {

// Target files a scan needs that cannot be read.
class ScanError : public platform::Error {
 public:
  using platform::Error::Error;
};

}  // namespace kv::scan
