// The single-entries page: the single detections left out of scans.
#pragma once

#include <QListWidget>

#include "ui/page.h"

namespace kv::ui {

class TSingleExclusionsPage : public Page {
  Q_OBJECT
 public:
  TSingleExclusionsPage(core::Session& session, QWidget* parent);

  QMenu* contextMenu() const override { return popup_; }
  // The results page may have added detections since the last visit.
  void pageShown() override;

 private:
  void removeSelected();

  QListWidget* list_;
  QMenu* popup_;
  QAction* remove_;
};

}  // namespace kv::ui
