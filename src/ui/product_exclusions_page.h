// The product exclusion page: every product of the rule files with a check box.
#pragma once

#include "ui/page.h"

namespace kv::ui {

class TProductExclusionsPage : public Page {
  Q_OBJECT
 public:
  TProductExclusionsPage(core::Session& session, QWidget* parent);
};

}  // namespace kv::ui
