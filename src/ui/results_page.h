// The results page: scanning, the results tree grouped by product, and what
// the user does with the results (select, fix, exclude, jump, reports).
#pragma once

#include "ui/page.h"

namespace kv::ui {

class TResultsPage : public Page {
  Q_OBJECT
 public:
  TResultsPage(core::Session& session, QWidget* parent);

  // A scan or a fix runs.
  bool busy() const { return busy_; }

 signals:
  void busyChanged(bool busy);

 private:
  bool busy_ = false;
};

}  // namespace kv::ui
