/*
 * Runs a modal countdown dialog driven by a QTimer. Every kTickMs the timer calls tick(), which
 * advances core::Countdown, moves the progress bar to its position and rebuilds the title from the
 * base caption. When the countdown reports it is over, the timer stops and the dialog accepts. The
 * private constructor builds the label and bar, and the two factories add their own row of buttons
 * below them. waitForResponse also fills and shows the label, which otherwise stays hidden.
 */
#include "ui/countdown_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::ui {

namespace {

// Ticks are half-seconds, so a window created with 20 ticks runs for about ten seconds.
constexpr int kTickMs = 500;

QPushButton* addButton(QDialog* dialog, QHBoxLayout* row, const char* objectName, const QString& caption) {
  auto* button = new QPushButton(caption, dialog);
  button->setObjectName(QString::fromLatin1(objectName));
  row->addWidget(button);
  return button;
}

}  // namespace

TCountdownWindow::TCountdownWindow(const char* objectName, const QString& caption, int ticks, QWidget* parent)
    : QDialog(parent), countdown_(ticks), baseCaption_(caption), text_(new QLabel(this)), bar_(new QProgressBar(this)) {
  setObjectName(QString::fromLatin1(objectName));
  setModal(true);
  text_->setObjectName(QStringLiteral("lCountdownText"));
  text_->setWordWrap(true);
  text_->hide();
  bar_->setObjectName(QStringLiteral("pbCountdown"));
  // The bar spans 0 to ticks; tick() sets it from countdown_.position().
  bar_->setRange(0, ticks);
  bar_->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(bar_);
  // The title gets the countdown's caption before the first tick, not only after it.
  setWindowTitle(QString::fromStdString(countdown_.caption(caption.toStdString())));
  connect(&timer_, &QTimer::timeout, this, &TCountdownWindow::tick);
  // The timer starts here, so counting begins when the window is created, not when it is shown.
  timer_.start(kTickMs);
  resize(380, 110);
}

TCountdownWindow* TCountdownWindow::delayBeforeStart(int ticks, QWidget* parent) {
  auto* window = new TCountdownWindow("formDelayBeforeStart", QStringLiteral("Waiting to start..."), ticks, parent);
  auto* row = new QHBoxLayout;
  // Continue now accepts, just as the countdown running out does; Abort rejects.
  connect(addButton(window, row, "btnContinueNow", QStringLiteral("&Continue now")), &QPushButton::clicked, window,
          &QDialog::accept);
  connect(addButton(window, row, "btnAbort", QStringLiteral("&Abort")), &QPushButton::clicked, window,
          &QDialog::reject);
  // The constructor made a QVBoxLayout the dialog's layout, so this cast matches, and the row goes
  // below the bar.
  static_cast<QVBoxLayout*>(window->layout())->addLayout(row);
  return window;
}

TCountdownWindow* TCountdownWindow::waitForResponse(int ticks, QWidget* parent) {
  auto* window =
      new TCountdownWindow("formWaitForResponse", QStringLiteral("Waiting for your response..."), ticks, parent);
  window->text_->setText(
      QStringLiteral("There are problems found, but they are not serious. If you don't press the button now, "
                     "they'll be ignored for now..."));
  window->text_->show();
  auto* row = new QHBoxLayout;
  // Cancel is the only button and rejects; running out of time accepts.
  connect(addButton(window, row, "btnCancel", QStringLiteral("Cancel")), &QPushButton::clicked, window,
          &QDialog::reject);
  static_cast<QVBoxLayout*>(window->layout())->addLayout(row);
  return window;
}

void TCountdownWindow::tick() {
  const bool over = countdown_.tick();
  bar_->setValue(countdown_.position());
  setWindowTitle(QString::fromStdString(countdown_.caption(baseCaption_.toStdString())));
  if (over) {
    // The timer is stopped before accepting, so tick() is not called again for a finished
    // countdown.
    timer_.stop();
    accept();
  }
}

}  // namespace kv::ui
