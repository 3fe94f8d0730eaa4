/*
 * Builds each window test's world in a fresh temporary folder. The demo installation is copied as
 * the target, and a program folder is made mostly of links to the built one. A session is then
 * opened on both, with a ScriptedAsker answering questions and the main window shown. trigger,
 * driveDialog and waitUntil drive that window through the Qt event loop, and the destructor stops
 * any scan before the window goes.
 */
#include "window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <sstream>

#include "core/program_start.h"
#include "ui/actions.h"

namespace kv::test {
namespace fs = std::filesystem;

namespace {

// The built program folder would be too big to copy for every test.
void linkProgramFolder(const fs::path& built, const fs::path& program) {
  // Includes is copied so that prepare can change it without touching the build. Demo is skipped
  // because it becomes the target instead, and every other entry becomes a symlink.
  fs::create_directories(program);
  for (const auto& entry : fs::directory_iterator(built)) {
    const fs::path name = entry.path().filename();
    if (name == "Includes") fs::copy(entry.path(), program / name, fs::copy_options::recursive);
    else if (name != "Demo") fs::create_symlink(entry.path(), program / name);
  }
}

}  // namespace

WindowTest::WindowTest(std::vector<std::string> switches, const std::function<void(const fs::path&)>& prepare) {
  const fs::path built = KV_PROGRAM_DIR;
  fs::copy(built / "Demo", target(), fs::copy_options::recursive);
  linkProgramFolder(built, program());
  // prepare runs after the program folder is built and before the session reads it.
  if (prepare) prepare(program());
  std::vector<std::string> args{"--target=" + target().string(), "--data=" + data().string()};
  args.insert(args.end(), switches.begin(), switches.end());
  const core::CommandLine commandLine(args);
  core::ProgramEnvironment env;
  env.executable = program() / "tarvexkv";
  env.programFolder = program();
  std::ostringstream err;
  session_ = core::openSession(commandLine, commandLine.hostOptions(), env, err);
  auto asker = std::make_unique<ScriptedAsker>();
  // The raw pointer is kept before ownership moves to the session.
  asker_ = asker.get();
  core::useAsker(*session_, std::move(asker));
  window_ = std::make_unique<ui::TformMain>(*session_,
                                            commandLine.hasSwitch("2buttonpanel", core::SwitchPrefix::Slash));
  window_->show();
}

WindowTest::~WindowTest() {
  // A scan still running ends before the window and the session go.
  if (core::scanStarted(*session_)) core::stopScan(*session_);
  // The window is reset explicitly so it goes before session_, whatever the member order.
  window_.reset();
}

void WindowTest::trigger(const char* action) { ui::findAction(*window_, action)->trigger(); }

void WindowTest::driveDialog(const std::function<void()>& open, const std::function<void(QDialog&)>& drive) {
  bool driven = false;
  QTimer poll;
  // open() blocks in the dialog's own loop, which still fires this 10 ms timer; driven makes sure
  // drive runs on one dialog only.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || driven) return;
    driven = true;
    drive(*dialog);
    // A failed expectation inside must not leave the dialog open.
    if (dialog->isVisible()) dialog->reject();
  });
  poll.start(10);
  open();
  // Checked after open returns, that is, once the dialog has closed.
  EXPECT_TRUE(driven) << "no dialog opened";
}

::testing::AssertionResult WindowTest::waitUntil(const std::function<bool()>& done, int seconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > seconds * 1000)
      return ::testing::AssertionFailure() << "still waiting after " << seconds << " s";
    // Each round handles events for at most 20 ms, then done is checked again. The limit is
    // counted in milliseconds, so 60 seconds means 60000.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kv::test
