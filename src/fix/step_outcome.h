// What one fix step did: done, or why not.
#pragma once

#include <string>

namespace kv::fix {

struct StepOutcome {
  bool ok = false;
  std::string problem;  // empty when ok
  // The step failed before it changed anything, so the item's backup has
  // nothing to undo.
  bool untouched = false;

  static StepOutcome done() { return {true, {}, false}; }
  static StepOutcome failed(std::string why) { return {false, std::move(why), false}; }
  static StepOutcome refused(std::string why) { return {false, std::move(why), true}; }
};

}  // namespace kv::fix
