// The small "Loading..." window with its progress bar, shown while the
// program opens its target and reads its settings and rule files.
#pragma once

#include <QProgressBar>
#include <QWidget>

namespace kv::ui {

class TLoadingWindow : public QWidget {
  Q_OBJECT
 public:
  TLoadingWindow();
  // 0 to 100; the window is repainted at once, since the start-up work
  // keeps the event loop from doing it.
  void setProgress(int percent);

 private:
  QProgressBar* bar_;
};

}  // namespace kv::ui
