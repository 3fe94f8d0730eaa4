/*
 * Keeps column 0 of a tree view as wide as the viewport minus the visible other columns, but never
 * narrower than width_. Viewport resizes and resizes of other columns recompute it; a drag on
 * column 0 only records the new least width.
 */
#include "ui/first_column_fill.h"

#include <QEvent>
#include <QHeaderView>
#include <algorithm>

namespace kv::ui {

FirstColumnFill::FirstColumnFill(QTreeView* view, int width)
    : QObject(view), view_(view), viewport_(view->viewport()), width_(width) {
  viewport_->installEventFilter(this);
  connect(view->header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
    // applying_ is set around apply's own setColumnWidth, so the resize that call causes does not
    // overwrite width_ with the filled width.
    if (applying_) return;
    if (column == 0) width_ = size;
    else apply();
  });
  apply();
}

void FirstColumnFill::setWidth(int width) {
  width_ = width;
  apply();
}

bool FirstColumnFill::eventFilter(QObject* watched, QEvent* event) {
  // Compared with the pointer kept: the filter also sees the events of a
  // view being destroyed.
  if (watched == viewport_ && event->type() == QEvent::Resize) apply();
  return QObject::eventFilter(watched, event);
}

void FirstColumnFill::apply() {
  const QHeaderView* header = view_->header();
  int others = 0;
  for (int column = 1; column < header->count(); ++column)
    if (!header->isSectionHidden(column)) others += header->sectionSize(column);
  applying_ = true;
  // For example, with a viewport of 600, others at 250 and width_ at 200, column 0 gets 350; at a
  // viewport of 400 it stays at 200.
  view_->setColumnWidth(0, std::max(width_, view_->viewport()->width() - others));
  applying_ = false;
}

}  // namespace kv::ui
