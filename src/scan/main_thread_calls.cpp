/*
 * Queues calls from other threads for the thread that built the object, under one mutex and one
 * condition variable. run queues a waited call and blocks on its promise. post queues an unwaited
 * keyed call or replaces one already queued. servePending and serveUntil drain the queue front to
 * back through takeOne, which drops the lock while a call runs.
 */
#include "scan/main_thread_calls.h"

#include <algorithm>

namespace kv::scan {

void MainThreadCalls::run(std::function<void()> call) {
  if (std::this_thread::get_id() == main_) {
    call();
    return;
  }
  std::future<void> finished;
  {
    std::lock_guard lock(mutex_);
    // This is a waited entry: its promise carries completion, or the call's exception, back to
    // finished.get().
    queue_.push_back({std::move(call), {}});
    finished = queue_.back().finished.get_future();
  }
  changed_.notify_all();
  finished.get();
}

void MainThreadCalls::post(Key key, std::function<void()> call) {
  if (std::this_thread::get_id() == main_) {
    call();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    const auto queued =
        std::find_if(queue_.begin(), queue_.end(), [&](const Pending& p) { return !p.waited && p.key == key; });
    if (queued != queue_.end()) {
      queued->call = std::move(call);
      return;
    }
    queue_.push_back({std::move(call), {}, false, key});
  }
  changed_.notify_all();
}

bool MainThreadCalls::takeOne(std::unique_lock<std::mutex>& lock) {
  if (queue_.empty()) return false;
  Pending pending = std::move(queue_.front());
  queue_.pop_front();
  // The lock is released while the call runs, so other threads can queue meanwhile.
  lock.unlock();
  try {
    pending.call();
    if (pending.waited) pending.finished.set_value();
  } catch (...) {
    if (pending.waited) pending.finished.set_exception(std::current_exception());
  }
  lock.lock();
  return true;
}

void MainThreadCalls::servePending() {
  std::unique_lock lock(mutex_);
  while (takeOne(lock)) {
  }
}

void MainThreadCalls::serveUntil(const std::function<bool()>& done) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Whatever was queued before `done` came to hold is served first.
    const bool finished = done();
    while (takeOne(lock)) {
    }
    if (finished) return;
    // done() is checked again under the lock together with the queue, so an update made between
    // the first check and the wait still ends the wait.
    changed_.wait(lock, [&] { return !queue_.empty() || done(); });
  }
}

void MainThreadCalls::wake() {
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

}  // namespace kv::scan
