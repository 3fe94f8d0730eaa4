#include "core/fix_worker.h"

#include "core/session_operations.h"

namespace kv::core {

FixWorker::FixWorker(Session& s) : s_(s), thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

FixWorker::~FixWorker() {
  thread_.request_stop();
  // The run may be waiting for a question the main thread asks for it.
  s_.calls.serveUntil([this] { return ended_.load(); });
}

void FixWorker::run(std::stop_token stop) {
  fix::FixProgress progress;
  progress.stop = std::move(stop);
  progress.advanced = [this](int done, int total) {
    total_ = total;
    done_ = done;
  };
  try {
    report_ = fixCheckedItems(s_, progress);
  } catch (...) {
    failure_ = std::current_exception();
  }
  ended_ = true;
  s_.calls.wake();
}

fix::FixRunReport FixWorker::report() const {
  if (failure_) std::rethrow_exception(failure_);
  return report_;
}

}  // namespace kv::core
