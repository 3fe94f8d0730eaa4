// Every test of the window ends within a time limit. Waits of the window
// itself (a modal window nobody closes, a scan that never ends) have none of
// their own; when one of them holds a test past the limit, the program ends
// with a line naming the test instead of hanging until ctest gives up on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace kv::test {

class TestTimeLimit : public ::testing::EmptyTestEventListener {
 public:
  explicit TestTimeLimit(std::chrono::seconds limit);
  ~TestTimeLimit() override;
  TestTimeLimit(const TestTimeLimit&) = delete;
  TestTimeLimit& operator=(const TestTimeLimit&) = delete;

  void OnTestStart(const ::testing::TestInfo& test) override;
  void OnTestEnd(const ::testing::TestInfo& test) override;

 private:
  void watch();

  const std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string running_;  // empty between tests
  std::chrono::steady_clock::time_point deadline_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace kv::test
