// The real main window over a session opened on a copy of the demo
// installation, with scripted answers in place of dialogs.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/session.h"
#include "support/scripted_asker.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"

namespace kv::test {

class WindowTest : public ::testing::Test {
 protected:
  // `switches`: more arguments for the session, as on the command line.
  // `prepare` may change the test's own program folder (its "Includes" is a
  // copy; everything else links to the built program folder) before the
  // session opens.
  explicit WindowTest(std::vector<std::string> switches = {},
                      const std::function<void(const std::filesystem::path& program)>& prepare = {});
  ~WindowTest() override;

  std::filesystem::path program() const { return dir_.path() / "program"; }
  std::filesystem::path target() const { return dir_.path() / "target"; }
  std::filesystem::path data() const { return dir_.path() / "data"; }
  core::Session& session() { return *session_; }
  ui::TformMain& window() { return *window_; }
  // Triggers the action of that object name.
  void trigger(const char* action);
  // Runs the event loop until `done` holds; fails, saying so, when it still
  // does not after `seconds`.
  ::testing::AssertionResult waitUntil(const std::function<bool()>& done, int seconds = 60);

  TempDir dir_;
  ScriptedAsker* asker_ = nullptr;  // owned by the session

 private:
  std::unique_ptr<core::Session> session_;
  std::unique_ptr<ui::TformMain> window_;
};

}  // namespace kv::test
