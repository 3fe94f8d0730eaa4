#include "scan/main_thread_calls.h"

namespace kv::scan {

void MainThreadCalls::run(std::function<void()> call) {
  if (std::this_thread::get_id() == main_) {
    call();
    return;
  }
  std::future<void> finished;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(call), {}});
    finished = queue_.back().finished.get_future();
  }
  changed_.notify_all();
  finished.get();
}

bool MainThreadCalls::takeOne(std::unique_lock<std::mutex>& lock) {
  if (queue_.empty()) return false;
  Pending pending = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  try {
    pending.call();
    pending.finished.set_value();
  } catch (...) {
    pending.finished.set_exception(std::current_exception());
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
    while (takeOne(lock)) {
    }
    if (done()) return;
    changed_.wait(lock, [&] { return !queue_.empty() || done(); });
  }
}

void MainThreadCalls::wake() {
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

}  // namespace kv::scan
