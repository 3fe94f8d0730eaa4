/*
 * Builds a splash-style window with a label and a progress bar ranging from 0 to 100, set to 10 on
 * construction.
 */
#include "ui/loading_window.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "config/program_identity.h"

namespace kv::ui {

TLoadingWindow::TLoadingWindow() : bar_(new QProgressBar(this)) {
  setObjectName(QStringLiteral("formLoading"));
  setWindowTitle(QString::fromUtf8(config::kProgramTitle));
  setWindowFlags(Qt::SplashScreen);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Loading..."), this);
  label->setObjectName(QStringLiteral("lLoading"));
  bar_->setObjectName(QStringLiteral("pbLoading"));
  bar_->setRange(0, 100);
  layout->addWidget(label);
  layout->addWidget(bar_);
  resize(280, 70);
  setProgress(10);
}

void TLoadingWindow::setProgress(int percent) {
  bar_->setValue(percent);
  if (isVisible()) repaint();
  // Pending events run here, but user input is held back, so clicks during start-up are not
  // handled.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace kv::ui
