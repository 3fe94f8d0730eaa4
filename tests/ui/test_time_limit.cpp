/*
 * Watches each test against a fixed limit from a separate thread. OnTestStart records the test's
 * name and deadline, OnTestEnd clears the name, and each wakes the watcher, which sleeps until a
 * change or the deadline. A test still running past its deadline ends the program after one line
 * on stderr.
 */
#include "test_time_limit.h"

#include <cstdio>
#include <cstdlib>

namespace kv::test {

// The thread starts in the initializer list. watcher_ is declared last, so every member watch()
// reads is built before it runs.
TestTimeLimit::TestTimeLimit(std::chrono::seconds limit) : limit_(limit), watcher_([this] { watch(); }) {}

TestTimeLimit::~TestTimeLimit() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  watcher_.join();
}

void TestTimeLimit::OnTestStart(const ::testing::TestInfo& test) {
  {
    std::lock_guard lock(mutex_);
    running_ = std::string(test.test_suite_name()) + "." + test.name();
    deadline_ = std::chrono::steady_clock::now() + limit_;
  }
  changed_.notify_all();
}

void TestTimeLimit::OnTestEnd(const ::testing::TestInfo&) {
  {
    std::lock_guard lock(mutex_);
    running_.clear();
  }
  changed_.notify_all();
}

void TestTimeLimit::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (running_.empty()) {
      changed_.wait(lock);
    } else if (std::chrono::steady_clock::now() < deadline_) {
      changed_.wait_until(lock, deadline_);
    } else {
      std::fprintf(stderr, "%s did not end within %lld s: one of its waits never ended\n", running_.c_str(),
                   static_cast<long long>(limit_.count()));
      std::fflush(stderr);
      // _Exit ends the process at once, without running destructors or atexit handlers.
      std::_Exit(EXIT_FAILURE);
    }
  }
}

}  // namespace kv::test
