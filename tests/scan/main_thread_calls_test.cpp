// Calls from the scan thread to the main thread: queued updates of one kind
// collapse to the latest, and keep their place among the waited calls.
#include "scan/main_thread_calls.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kv::scan {
namespace {

TEST(MainThreadCalls, QueuedUpdatesCollapseToTheLatestInOrderWithWaitedCalls) {
  MainThreadCalls calls;
  std::vector<std::string> ran;  // touched by the main thread only
  const int progress = 0, rule = 0;
  std::atomic<bool> queued{false}, done{false};

  std::thread scan([&] {
    calls.post({&progress, 1}, [&] { ran.push_back("progress 1"); });
    calls.post({&progress, 1}, [&] { ran.push_back("progress 2"); });
    calls.post({&progress, 2}, [&] { ran.push_back("other kind"); });
    calls.post({&rule, 1}, [&] { ran.push_back("rule"); });
    queued = true;
    calls.run([&] { ran.push_back("waited"); });
    calls.post({&progress, 1}, [&] { ran.push_back("progress 3"); });
    done = true;
    calls.wake();
  });
  while (!queued) std::this_thread::yield();
  calls.serveUntil([&] { return done.load(); });
  scan.join();
  EXPECT_EQ(ran, (std::vector<std::string>{"progress 2", "other kind", "rule", "waited", "progress 3"}));

  // On the main thread itself a queued call runs at once.
  calls.post({&progress, 1}, [&] { ran.push_back("at once"); });
  EXPECT_EQ(ran.back(), "at once");
}

}  // namespace
}  // namespace kv::scan
