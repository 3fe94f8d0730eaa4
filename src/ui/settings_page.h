// The settings page: the settings tree with its check boxes and radio items.
#pragma once

#include "ui/page.h"

namespace kv::ui {

class TSettingsPage : public Page {
  Q_OBJECT
 public:
  TSettingsPage(core::Session& session, QWidget* parent);
};

}  // namespace kv::ui
