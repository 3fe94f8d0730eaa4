// Calls the scan thread makes on the main thread and waits for: the main
// thread runs them whenever it serves its queue, also while it waits for the
// scan thread to end, so neither side can block the other for good.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace kv::scan {

class MainThreadCalls {
 public:
  // The calling thread becomes the main thread.
  MainThreadCalls() : main_(std::this_thread::get_id()) {}

  // Runs `call` on the main thread and returns when it has run; on the main
  // thread itself it runs at once. An exception of the call is passed on.
  void run(std::function<void()> call);

  // Queues `call` for the main thread without waiting for it; on the main
  // thread itself it runs at once. A call queued under the same `key` and
  // not run yet is replaced, so a stream of updates (progress, the current
  // rule) costs the main thread one run per serving, not one per update.
  // Queued calls run in order with the waited ones; nothing of them comes
  // back, an exception included.
  using Key = std::pair<const void*, int>;
  void post(Key key, std::function<void()> call);

  // Main thread: runs every call waiting now.
  void servePending();
  // Main thread: serves calls until `done()` holds; `wake()` must be called
  // whenever what `done` looks at changes.
  void serveUntil(const std::function<bool()>& done);
  void wake();

 private:
  struct Pending {
    std::function<void()> call;
    std::promise<void> finished;
    bool waited = true;
    Key key{};
  };
  bool takeOne(std::unique_lock<std::mutex>& lock);

  std::thread::id main_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Pending> queue_;
};

}  // namespace kv::scan
