/*
 * Records the process's processor set at construction and later narrows it to that set's
 * lowest-numbered processor, or restores the full set. applyProcessorSettings uses this at start:
 * it drops both one-processor settings on a single-processor machine, and otherwise applies the
 * application setting.
 */
#include "core/processor_affinity.h"

namespace kv::core {
namespace {
constexpr const char* kApplicationOneCpu = "Main\\Priority\\ApplicationOneCPU";
constexpr const char* kScannerOneCpu = "Main\\Priority\\ScannerOneCPU";
}  // namespace

// If the set cannot be read, known_ stays false, and both multiProcessor and setOneProcessor then
// do nothing.
ProcessorAffinity::ProcessorAffinity() { known_ = ::sched_getaffinity(0, sizeof atStart_, &atStart_) == 0; }

bool ProcessorAffinity::multiProcessor() const { return known_ && CPU_COUNT(&atStart_) >= 2; }

void ProcessorAffinity::setOneProcessor(bool on) const {
  if (!known_) return;
  // Starting from the saved set means "off" restores exactly the processors the process had at
  // start.
  cpu_set_t wanted = atStart_;
  if (on) {
    CPU_ZERO(&wanted);
    // Picks the lowest-numbered processor in the start set: for a start set of {2, 5, 7}, only 2
    // remains.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &atStart_)) {
        CPU_SET(cpu, &wanted);
        break;
      }
    }
  }
  ::sched_setaffinity(0, sizeof wanted, &wanted);
}

void applyProcessorSettings(config::SettingsTree& settings, const ProcessorAffinity& affinity) {
  if (!affinity.multiProcessor()) {
    settings.RemoveSetting(kApplicationOneCpu);
    settings.RemoveSetting(kScannerOneCpu);
  } else if (settings.ReadSetting(kApplicationOneCpu, false)) {
    affinity.setOneProcessor(true);
  }
}

}  // namespace kv::core
