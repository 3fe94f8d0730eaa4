// The scheduler page: the scheduled scan as a timer of the host.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <optional>

#include "core/scheduled_scan.h"
#include "platform/user_timer.h"
#include "ui/page.h"

namespace kv::ui {

class TSchedulerPage : public Page {
  Q_OBJECT
 public:
  TSchedulerPage(core::Session& session, QWidget* parent);
  void pageShown() override;
  const platform::UserTimerUnits& units() const { return units_; }

 private:
  void addTask();
  void editTask();
  void removeTask();
  void updateTask();
  // Reloads the service manager and starts the timer when it has triggers.
  void activate(const platform::ScheduledJob& job);
  // nullopt when the service manager cannot be reached.
  std::optional<core::UnitProperties> unitProperties(const std::string& unit, const char* properties) const;
  bool systemctl(const QStringList& arguments, QString* output = nullptr) const;
  void failed(const std::exception& e);

  platform::UserTimerUnits units_;
  QGroupBox* task_;
  QLabel* noTask_;
  QLabel* parameters_;
  QLabel* triggers_;
  QLabel* nextRun_;
  QLabel* lastRun_;
  QLabel* status_;
  QCheckBox* autoFix_;
  QCheckBox* autoClose_;
  QAction* add_;
  QAction* edit_;
  QAction* remove_;
  QAction* update_;
};

}  // namespace kv::ui
