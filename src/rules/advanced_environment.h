// The named variables advanced parameter lists set and test (setenv,
// chkenv, isenv, delenv, clearenv); they live for a whole scan, so one rule
// can mark a condition that later rules test.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::rules {

// Caps, since rule files decide what goes in.
inline constexpr std::size_t kMaxEnvironmentVariables = 4096;
inline constexpr std::size_t kMaxEnvironmentValue = 4096;

class AdvancedEnvironment {
 public:
  // Names are compared without regard to case; a name set again keeps its
  // place. False when the environment is full or the value too long.
  bool set(std::string_view name, std::string_view value);
  std::optional<std::string> get(std::string_view name) const;
  void remove(std::string_view name);
  void clear() { variables_.clear(); }
  // "name=value" lines, each ending in a line break, in the order set.
  std::string text() const;

 private:
  std::vector<std::pair<std::string, std::string>> variables_;
};

}  // namespace kv::rules
