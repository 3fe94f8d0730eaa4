// What one fix step did: done, or why not.
#pragma once

#include <string>

namespace kv::fix {

struct StepOutcome {
  bool ok = false;
  std::string problem;  // empty when ok

  static StepOutcome done() { return {true, {}}; }
  static StepOutcome failed(std::string why) { return {false, std::move(why)}; }
};

}  // namespace kv::fix
