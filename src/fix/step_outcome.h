// What one fix step did: done, or why not; and whether an item is there to
// be fixed at all, decided before its backup.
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

struct Readiness {
  enum class Kind { Go, PassOver, Refuse };
  Kind kind = Kind::Go;
  std::string why;  // for Refuse

  static Readiness go() { return {}; }
  // Nothing to fix, and that is no failure.
  static Readiness passOver() { return {Kind::PassOver, {}}; }
  static Readiness refuse(std::string why) { return {Kind::Refuse, std::move(why)}; }
};

}  // namespace kv::fix
