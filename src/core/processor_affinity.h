// Running the program on one processor only, when the user asks for it, and
// back on the processors it was given at start.
#pragma once

#include <sched.h>

#include "config/settings_tree.h"

namespace kv::core {

class ProcessorAffinity {
 public:
  // Remembers the processors the process may run on now.
  ProcessorAffinity();

  // The process may run on two processors or more.
  bool multiProcessor() const;
  // On: the first of the processors given at start only; off: all of them.
  // Errors are ignored: the program runs the same, only slower or faster.
  void setOneProcessor(bool on) const;

 private:
  cpu_set_t atStart_{};
  bool known_ = false;
};

// With one processor the two processor settings mean nothing and leave the
// tree; otherwise a checked "Main\Priority\ApplicationOneCPU" takes effect.
void applyProcessorSettings(config::SettingsTree& settings, const ProcessorAffinity& affinity);

}  // namespace kv::core
