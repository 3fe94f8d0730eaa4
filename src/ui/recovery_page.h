// The recovery page: the backups of earlier fixes, restored or purged.
#pragma once

#include "ui/page.h"

namespace kv::ui {

class TRecoveryPage : public Page {
  Q_OBJECT
 public:
  TRecoveryPage(core::Session& session, QWidget* parent);
};

}  // namespace kv::ui
