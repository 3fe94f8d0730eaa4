// The real main window over a session opened on a copy of the demo
// installation, with scripted answers in place of dialogs.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <gtest/gtest.h>
#include <stdexcept>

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
  // Runs `open`, which opens a modal dialog, and hands that dialog to
  // `drive` once it shows; `drive` closes it.
  void driveDialog(const std::function<void()>& open, const std::function<void(QDialog&)>& drive);
  // The same for the action of that object name.
  void driveDialog(const char* action, const std::function<void(QDialog&)>& drive) {
    driveDialog([this, action] { trigger(action); }, drive);
  }
  template <typename W>
  static W& child(QDialog& dialog, const char* name) {
    W* found = dialog.findChild<W*>(QString::fromLatin1(name));
    if (!found) throw std::runtime_error(std::string("no ") + name + " in the dialog");
    return *found;
  }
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
