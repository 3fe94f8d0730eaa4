// The small windows of the start: "Loading..." with its progress bar, and
// the legal notice.
#pragma once

#include <QCheckBox>
#include <QDialog>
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

// "Legal stuff": OK with "Don't show this message again.".
class TformLegals : public QDialog {
  Q_OBJECT
 public:
  explicit TformLegals(QWidget* parent);
  bool dontShowAgain() const { return dontShow_->isChecked(); }

 private:
  QCheckBox* dontShow_;
};

}  // namespace kv::ui
