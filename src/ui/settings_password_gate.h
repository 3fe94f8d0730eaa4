// The administrator's configuration password in front of every settings
// page: asked at each entry, never remembered.
#pragma once

#include <QWidget>

#include "core/session.h"

namespace kv::ui {

// True when the settings may open: no password is set, or the right one was
// entered. A wrong one is told; a cancelled question says nothing.
bool settingsUnlocked(QWidget* parent, core::Session& session);

}  // namespace kv::ui
