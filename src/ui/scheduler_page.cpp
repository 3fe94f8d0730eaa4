/*
 * Shows and manages the scheduled scan as a user timer unit and its service, driven through
 * `systemctl --user`. pageShown reads the unit files, asks the service manager for both units'
 * properties, fills the group box, and enables either Add or the other three actions, never both.
 * Each action writes or removes the unit files through the platform functions, makes the manager
 * reload or enable the units, and then calls pageShown, so the view follows the last change. Every
 * systemctl call runs synchronously and blocks the page until it ends or times out.
 */
#include "ui/scheduler_page.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QProcess>
#include <QUrl>

#include "config/messages.h"
#include "ui/message_text.h"

namespace kv::ui {
namespace {

// These are the wait limits for each systemctl call. A call that has not started within 3 s, or
// has not finished within 10 s, counts as failed.
constexpr int kSystemctlStartMs = 3000;
constexpr int kSystemctlRunMs = 10000;


// The labels can be selected with the mouse and they wrap, so long command lines and calendars can
// be read and copied.
QLabel* namedLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}

void addRow(QFormLayout* form, const char* captionName, const char* caption, QLabel* value) {
  QLabel* label = namedLabel(captionName, form->parentWidget());
  label->setText(QString::fromUtf8(caption));
  form->addRow(label, value);
}

// For example, {"Mon 10:00", "daily"} with ", " gives "Mon 10:00, daily", and an empty vector
// gives an empty string.
QString joined(const std::vector<std::string>& texts, const char* separator) {
  QStringList list;
  for (const std::string& text : texts) list << QString::fromStdString(text);
  return list.join(QString::fromLatin1(separator));
}

}  // namespace

TSchedulerPage::TSchedulerPage(core::Session& session, QWidget* parent)
    : Page("tabScheduler", session, parent),
      units_(platform::userUnitFolder(), core::kScheduledScanName),
      task_(new QGroupBox(this)),
      noTask_(namedLabel("lSchedulerNoTask", this)),
      parameters_(namedLabel("lSchedulerParameters", task_)),
      triggers_(namedLabel("lSchedulerTriggers", task_)),
      nextRun_(namedLabel("lSchedulerNextRun", task_)),
      lastRun_(namedLabel("lSchedulerLastRun", task_)),
      status_(namedLabel("lSchedulerStatus", task_)),
      autoFix_(new QCheckBox(QStringLiteral("Fix problems after scheduled scan."), this)),
      autoClose_(new QCheckBox(QStringLiteral("Close program after finishing schedule."), this)) {
  // The enabled states of these actions are set by the pageShown call at the end of the
  // constructor.
  add_ = addToolAction("aSettingsSchedulerAddTask", QStringLiteral("&Add..."));
  edit_ = addToolAction("aSettingsSchedulerEditTask", QStringLiteral("&Edit"));
  remove_ = addToolAction("aSettingsSchedulerRemoveTask", QStringLiteral("&Remove"));
  update_ = addToolAction("aSettingsSchedulerUpdateTask", QStringLiteral("Update"));
  QAction* prepare = addToolAction("aSettingsSchedulerPrepareNewTask", QStringLiteral("&Prepare new task..."));
  connect(add_, &QAction::triggered, this, &TSchedulerPage::addTask);
  connect(edit_, &QAction::triggered, this, &TSchedulerPage::editTask);
  connect(remove_, &QAction::triggered, this, &TSchedulerPage::removeTask);
  connect(update_, &QAction::triggered, this, &TSchedulerPage::updateTask);
  // Prepare only redisplays the page. With no job, that leaves Add enabled and the boxes free to
  // be set for it.
  connect(prepare, &QAction::triggered, this, &TSchedulerPage::pageShown);

  task_->setObjectName(QStringLiteral("gbSchedulerTask"));
  task_->setTitle(QString::fromUtf8(core::kScheduledScanName));
  auto* form = new QFormLayout(task_);
  addRow(form, "lSchedulerParametersCaption", "Parameters:", parameters_);
  addRow(form, "lSchedulerTriggersCaption", "Triggers:", triggers_);
  addRow(form, "lSchedulerNextRunCaption", "Next run:", nextRun_);
  addRow(form, "lSchedulerLastRunCaption", "Last run:", lastRun_);
  addRow(form, "lSchedulerStatusCaption", "Status:", status_);
  noTask_->setText(messageText("SchedulerNoTask"));
  autoFix_->setObjectName(QStringLiteral("cbSettingsSchedulerAutoFix"));
  autoClose_->setObjectName(QStringLiteral("cbSettingsSchedulerAutoClose"));
  body()->addWidget(noTask_);
  body()->addWidget(task_);
  body()->addWidget(autoFix_);
  body()->addWidget(autoClose_);
  body()->addStretch(1);
  // A click on a box changes the existing job; without one the boxes only
  // say what "&Add..." writes.
  for (QCheckBox* box : {autoFix_, autoClose_})
    connect(box, &QCheckBox::clicked, this, [this] {
      if (edit_->isEnabled()) updateTask();
    });
  pageShown();
}

void TSchedulerPage::pageShown() {
  std::optional<platform::ScheduledJob> job;
  bool exists = false;
  QString status;
  try {
    // When no timer exists this yields nullopt. When one exists but cannot be read, it throws
    // UserTimerError.
    job = platform::readUserTimer(units_);
    exists = job.has_value();
  } catch (const platform::UserTimerError& e) {
    // There, but unusable: it can still be edited or removed.
    exists = true;
    status = messageText("SchedulerInvalidTask") + QStringLiteral(" (") + QString::fromStdString(e.what()) +
             QStringLiteral(")");
  }
  // The labels are cleared first, so a missing or unreadable job shows no values left over from an
  // earlier one.
  parameters_->clear();
  triggers_->clear();
  nextRun_->clear();
  lastRun_->clear();
  if (job) {
    const std::string parameters = core::scheduledParameters(job->command);
    parameters_->setText(QString::fromStdString(parameters));
    triggers_->setText(joined(job->calendar, ", "));
    // The boxes follow the job's own command line, which replaces whatever the user clicked while
    // no job existed.
    autoFix_->setChecked(core::hasScheduledParameter(parameters, "/AUTOFIX"));
    autoClose_->setChecked(core::hasScheduledParameter(parameters, "/AUTOCLOSE"));
    const auto timer = unitProperties(units_.timerName(), core::kTimerProperties);
    // The service is queried only when the timer answered. Times and status are shown only when
    // both units could be read.
    const auto service = timer ? unitProperties(units_.serviceName(), core::kServiceProperties) : std::nullopt;
    if (timer && service) {
      nextRun_->setText(QString::fromStdString(core::scheduledTimeText(*timer, "NextElapseUSecRealtime")));
      lastRun_->setText(QString::fromStdString(core::scheduledTimeText(*timer, "LastTriggerUSec")));
      // Whether a calendar exists is passed to the status lookup, because activate never enables a
      // timer without one.
      status = QString::fromStdString(
          config::Message(core::scheduledStatusKey(*timer, *service, !job->calendar.empty())));
    } else {
      // The unit files are ours and stay usable; only the manager's view
      // of them is missing.
      status = messageText("SchedulerServiceNotRunning");
    }
  }
  status_->setText(status);
  task_->setVisible(exists);
  noTask_->setVisible(!exists);
  // Add and the editing actions exclude each other. Any existing job, even an unreadable one, must
  // be removed before a new one is added.
  add_->setEnabled(!exists);
  edit_->setEnabled(exists);
  remove_->setEnabled(exists);
  update_->setEnabled(exists);
}

void TSchedulerPage::addTask() {
  // With no job present, the boxes' current states become the new job's parameters.
  const std::string parameters = core::newScheduledParameters(autoFix_->isChecked(), autoClose_->isChecked());
  // The job starts with an empty calendar. activate therefore only reloads the manager, and the
  // timer stays stopped until triggers are added and Update is pressed.
  const platform::ScheduledJob job{core::scheduledCommand(core::executable(session_), core::target(session_).drives(),
                                                          core::dataFolder(session_), parameters),
                                   {}};
  try {
    platform::writeUserTimer(units_, job);
    activate(job);
  } catch (const std::exception& e) {
    failed(e);
  }
  // The page is refreshed even after a failure, so it shows what actually reached the disk.
  pageShown();
}

void TSchedulerPage::editTask() {
  // The timer unit file is opened in the desktop's handler for it. The page cannot see when
  // editing ends, so pageShown shows only the state at this moment.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(units_.timer.string()))))
    core::asker(session_).tell(config::Message("ExecuteError"), core::Severity::Error);
  pageShown();
}

void TSchedulerPage::removeTask() {
  // The timer is stopped and disabled before its files are removed. A failure of this call is not
  // reported, and the removal goes on.
  systemctl({QStringLiteral("disable"), QStringLiteral("--now"), QString::fromStdString(units_.timerName())});
  try {
    platform::removeUserTimer(units_);
  } catch (const std::exception& e) {
    failed(e);
  }
  // The manager is reloaded even after a failed removal, so its view matches whatever files
  // remain.
  systemctl({QStringLiteral("daemon-reload")});
  pageShown();
}

void TSchedulerPage::updateTask() {
  try {
    // The job is reread from disk, so triggers the user added in the editor are kept and only the
    // parameters the boxes control are changed. If the timer is gone, nothing is written.
    auto job = platform::readUserTimer(units_);
    if (job) {
      const std::string parameters = core::updatedScheduledParameters(core::scheduledParameters(job->command),
                                                                       autoFix_->isChecked(), autoClose_->isChecked());
      job->command = core::withScheduledParameters(std::move(job->command), parameters);
      platform::writeUserTimer(units_, *job);
      activate(*job);
    }
  } catch (const std::exception& e) {
    failed(e);
  }
  pageShown();
}

void TSchedulerPage::activate(const platform::ScheduledJob& job) {
  // If the reload fails, nothing is enabled, because the manager would still hold the old unit
  // contents.
  if (!systemctl({QStringLiteral("daemon-reload")})) return;
  // systemd refuses a timer without triggers; it starts once the user has
  // given it one and pressed "Update".
  if (!job.calendar.empty())
    systemctl({QStringLiteral("enable"), QStringLiteral("--now"), QString::fromStdString(units_.timerName())});
}

std::optional<core::UnitProperties> TSchedulerPage::unitProperties(const std::string& unit, const char* properties) const {
  QString output;
  if (!systemctl({QStringLiteral("show"), QString::fromStdString(unit),
                  QStringLiteral("--property=") + QString::fromLatin1(properties)},
                 &output))
    return std::nullopt;
  // `systemctl show --property=` prints key=value lines, which are parsed here into the property
  // set.
  return platform::parseUnitProperties(output.toStdString());
}

bool TSchedulerPage::systemctl(const QStringList& arguments, QString* output) const {
  QProcess process;
  // "--user" is put before every argument list, so all calls reach the user's own service manager.
  process.start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
  if (!process.waitForStarted(kSystemctlStartMs)) return false;
  if (!process.waitForFinished(kSystemctlRunMs)) {
    // A process that hangs is killed and waited for, so the QProcess does not go out of scope
    // while it is still running.
    process.kill();
    process.waitForFinished();
    return false;
  }
  if (output) *output = QString::fromUtf8(process.readAllStandardOutput());
  // Success needs both a normal exit and exit code 0. The output has already been read even when
  // this returns false.
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void TSchedulerPage::failed(const std::exception& e) {
  // Every failed write or removal is reported here, and the caller's pageShown then shows the
  // resulting state.
  core::asker(session_).tell(std::string("The scheduled task was left as it was: ") + e.what(), core::Severity::Error);
}

}  // namespace kv::ui
