/*
 * Turns a launch plan into one host action chosen by its kind. run reports whether the action went
 * through, and launchLocation tells the error only when it did not.
 */
#include "ui/location_launch.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

#include "config/messages.h"

namespace kv::ui {

namespace {

QString text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

bool run(const core::LaunchPlan& plan, core::Asker& asker) {
  switch (plan.kind) {
    // None counts as done, so nothing is shown. Unavailable, and any kind the switch does not
    // name, return false and lead to the error.
    case core::LaunchKind::None: return true;
    case core::LaunchKind::OpenFolder: return QDesktopServices::openUrl(QUrl::fromLocalFile(text(plan.folder)));
    case core::LaunchKind::StartHelper:
      return QProcess::startDetached(text(plan.program), {QString::fromStdString(plan.argument)});
    // This kind does not fail: the location goes to the clipboard and is also shown as
    // information.
    case core::LaunchKind::TellLocation:
      QGuiApplication::clipboard()->setText(QString::fromStdString(plan.location));
      asker.tell(plan.location, core::Severity::Information);
      return true;
    case core::LaunchKind::Unavailable: return false;
  }
  return false;
}

}  // namespace

void launchLocation(const core::LaunchPlan& plan, core::Asker& asker) {
  if (run(plan, asker)) return;
  // The fixed message alone would not say which location failed.
  asker.tell(config::Message("ExecuteError") + "\n" + plan.location, core::Severity::Error);
}

}  // namespace kv::ui
