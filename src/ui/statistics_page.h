// The statistics page: products found and removed over all scans.
#pragma once

#include <QTreeWidget>

#include "ui/page.h"

namespace kv::ui {

class TStatisticsPage : public Page {
  Q_OBJECT
 public:
  TStatisticsPage(core::Session& session, QWidget* parent);
  void pageShown() override;

 private:
  void reset();

  QTreeWidget* list_;
};

}  // namespace kv::ui
