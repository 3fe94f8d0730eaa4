// The errors this system throws. Each layer has one error type, derived from
// Error, and its more particular errors derive from that. An error's message
// says what failed; where() names the place alone (a file, a key, a line),
// empty when the message is all there is.
#pragma once

#include <stdexcept>
#include <string>

namespace kv::platform {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, std::string where = {})
      : std::runtime_error(message), where_(std::move(where)) {}

  const std::string& where() const noexcept { return where_; }

 private:
  std::string where_;
};

// The platform layer's error: the target's files, hives and the host.
class PlatformError : public Error {
 public:
  using Error::Error;
};

}  // namespace kv::platform
