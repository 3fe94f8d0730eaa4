/*
 * Runs the program with a window. windowProgram hands core a display check and a runner. The
 * runner creates the Qt application, shows a loading window while the session opens, then shows
 * the main window and the legal notice and queues the unattended sequence before entering the
 * event loop. While the loop runs, a timer serves the session's channel and the window answers the
 * session's questions.
 */
#include "ui/window_program.h"

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "config/program_identity.h"
#include "ui/dialog_asker.h"
#include "ui/main_window.h"
#include "ui/notice_dialog.h"
#include "ui/loading_window.h"
#include "ui/unattended_window_run.h"

namespace kv::ui {

namespace {

constexpr const char* kLegalsSetting = "Main\\Legals";
// How often messages of other programs of the product are looked for.
constexpr int kChannelPollMs = 500;

// A variable that is set but empty counts as absent.
bool hasEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

void showLegals(core::Session& session, QWidget* parent) {
  if (core::settings(session).ReadSetting(kLegalsSetting, false)) return;
  const std::unique_ptr<TNoticeDialog> legals(TNoticeDialog::legals(parent));
  legals->exec();
  // The notice comes back on every start until it is closed with its not-again choice.
  if (legals->notAgain()) core::settings(session).WriteSetting(kLegalsSetting, true);
}

int runWindow(int& argc, char** argv, const core::SessionOpener& open, const core::CommandLine& commandLine) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(config::kProgramTitle));
  auto loading = std::make_unique<TLoadingWindow>();
  loading->show();
  loading->setProgress(15);
  std::unique_ptr<core::Session> session = open();
  loading->setProgress(60);

  int exitCode = core::kExitClean;
  {
    // The window and the channel timer live only in this block, so both are destroyed before the
    // asker that points to the window is cleared.
    TformMain window(*session, commandLine.hasSwitch("2buttonpanel", core::SwitchPrefix::Slash));
    core::useAsker(*session, std::make_unique<DialogAsker>(&window));
    loading->setProgress(100);
    loading.reset();
    if (session->mode.Minimized) window.showMinimized();
    else window.show();
    core::tellWarnings(*session);
    showLegals(*session, &window);
    // Posted with zero delay, so the unattended sequence starts only once the event loop runs,
    // after the window is shown and the legal notice is closed.
    QTimer::singleShot(0, &window, [&window, &session] { runUnattendedSequence(window, *session); });

    QTimer channel;
    QObject::connect(&channel, &QTimer::timeout, &window, [&session] { core::serveChannel(*session); });
    channel.start(kChannelPollMs);
    // Any non-zero code from the event loop becomes kExitFailed.
    exitCode = QApplication::exec() == 0 ? core::kExitClean : core::kExitFailed;
  }
  // The window that answered questions is gone.
  core::useAsker(*session, nullptr);
  return exitCode;
}

}  // namespace

std::string displayUnavailable() {
  if (hasEnvironment("QT_QPA_PLATFORM") || hasEnvironment("DISPLAY") || hasEnvironment("WAYLAND_DISPLAY")) return {};
  return "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

core::WindowProgram windowProgram(int& argc, char** argv) {
  return core::WindowProgram{
      displayUnavailable,
      [&argc, argv](const core::SessionOpener& open, const core::CommandLine& commandLine, std::ostream&) {
        return runWindow(argc, argv, open, commandLine);
      }};
}

}  // namespace kv::ui
