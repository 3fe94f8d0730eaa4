// The scheduler page: the scheduled scan as a timer of the host.
#pragma once

#include "ui/page.h"

namespace kv::ui {

class TSchedulerPage : public Page {
  Q_OBJECT
 public:
  TSchedulerPage(core::Session& session, QWidget* parent);
};

}  // namespace kv::ui
