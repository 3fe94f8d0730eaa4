// TformProgress: the small "Check in progress..." window a scan shows when
// nobody started it by hand, with the scan's position and current product.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>

namespace kv::ui {

class TformProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TformProgress(QWidget* parent);

  // "position/maximum" and the bar.
  void showProgress(int position, int maximum);
  void showProduct(const QString& product);

 private:
  QLabel* count_;
  QLabel* product_;
  QProgressBar* bar_;
};

}  // namespace kv::ui
