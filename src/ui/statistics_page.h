// The statistics page: products found and removed over all scans.
#pragma once

#include "ui/page.h"

namespace kv::ui {

class TStatisticsPage : public Page {
  Q_OBJECT
 public:
  TStatisticsPage(core::Session& session, QWidget* parent);
};

}  // namespace kv::ui
