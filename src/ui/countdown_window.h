// The two countdown windows of an unattended run: "Waiting to start..."
// (TformDelayBeforeStart, "&Continue now" and "&Abort") and "Waiting for your
// response..." (TformWaitForResponse, "Cancel"). Each ends with Accepted when
// the time has run out or the user went on, Rejected when the user stopped it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "core/unattended_waits.h"

namespace kv::ui {

class TCountdownWindow : public QDialog {
  Q_OBJECT
 public:
  // The start wait.
  static TCountdownWindow* delayBeforeStart(int ticks, QWidget* parent);
  // The close wait: Cancel keeps the program open.
  static TCountdownWindow* waitForResponse(int ticks, QWidget* parent);

  // One half-second step; the timer calls it.
  void tick();

 private:
  TCountdownWindow(const char* objectName, const QString& caption, int ticks, QWidget* parent);

  core::Countdown countdown_;
  QString baseCaption_;
  QLabel* text_;
  QProgressBar* bar_;
  QTimer timer_;
};

}  // namespace kv::ui
