// The single-entries page: the single detections left out of scans.
#pragma once

#include "ui/page.h"

namespace kv::ui {

class TSingleExclusionsPage : public Page {
  Q_OBJECT
 public:
  TSingleExclusionsPage(core::Session& session, QWidget* parent);
};

}  // namespace kv::ui
