// The fix run on a thread of its own, so that the window keeps answering
// while hundreds of large files are backed up and removed.
#pragma once

#include <atomic>
#include <exception>
#include <thread>

#include "core/session.h"
#include "fix/fix_run.h"

namespace kv::core {

class FixWorker {
 public:
  // Starts the run over the checked items (see fixCheckedItems). Until it
  // has ended, the main thread serves the session's calls and leaves the
  // results alone.
  explicit FixWorker(Session& s);
  // Stops the run between two items and waits for it, serving its calls.
  ~FixWorker();
  FixWorker(const FixWorker&) = delete;
  FixWorker& operator=(const FixWorker&) = delete;

  // The run ends after the item it is working on.
  void requestStop() { thread_.request_stop(); }
  bool stopRequested() const { return thread_.get_stop_token().stop_requested(); }
  bool ended() const { return ended_; }
  // Checked items done so far, of `total()` (0 until the run has counted).
  int done() const { return done_; }
  int total() const { return total_; }
  // Once ended: the run's report; throws what the run threw.
  fix::FixRunReport report() const;

 private:
  void run(std::stop_token stop);

  Session& s_;
  std::atomic<int> done_{0};
  std::atomic<int> total_{0};
  std::atomic<bool> ended_{false};
  fix::FixRunReport report_;
  std::exception_ptr failure_;
  std::jthread thread_;  // last: it starts once the rest is ready
};

}  // namespace kv::core
