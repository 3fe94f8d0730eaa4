// A list whose first column takes the room the other columns leave, so its
// main text is not cut while the window has space. The column's own width,
// kept in the layout and set by the user's drag, is its least width.
#pragma once

#include <QObject>
#include <QTreeView>

namespace kv::ui {

class FirstColumnFill : public QObject {
  Q_OBJECT
 public:
  FirstColumnFill(QTreeView* view, int width);

  void setWidth(int width);
  int width() const { return width_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply();

  QTreeView* view_;
  QWidget* viewport_;
  int width_;
  bool applying_ = false;
};

}  // namespace kv::ui
