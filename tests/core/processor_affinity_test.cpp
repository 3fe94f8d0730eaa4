#include "core/processor_affinity.h"

#include <gtest/gtest.h>

namespace kv::core {
namespace {

int processorCount() {
  cpu_set_t set;
  EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  return CPU_COUNT(&set);
}

// Changes the test process's own processors and gives them back at the end.
TEST(ProcessorAffinityTest, OneProcessorAndBack) {
  const ProcessorAffinity atStart;
  if (!atStart.multiProcessor()) GTEST_SKIP() << "this machine gives the process one processor";
  const int all = processorCount();

  config::SettingsTree settings;
  settings.WriteSetting("Main\\Priority\\ApplicationOneCPU", true);
  applyProcessorSettings(settings, atStart);
  EXPECT_EQ(processorCount(), 1);

  // Seen from a process that has one processor, the settings mean nothing.
  config::SettingsTree single;
  applyProcessorSettings(single, ProcessorAffinity());
  EXPECT_EQ(single.Find("Main\\Priority\\ApplicationOneCPU"), nullptr);
  EXPECT_EQ(single.Find("Main\\Priority\\ScannerOneCPU"), nullptr);

  atStart.setOneProcessor(false);
  EXPECT_EQ(processorCount(), all);
  EXPECT_NE(settings.Find("Main\\Priority\\ScannerOneCPU"), nullptr);
}

}  // namespace
}  // namespace kv::core
