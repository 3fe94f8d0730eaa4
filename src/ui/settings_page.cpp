#include "ui/settings_page.h"

namespace kv::ui {

TSettingsPage::TSettingsPage(core::Session& session, QWidget* parent) : Page("tabSettings", session, parent) {}

}  // namespace kv::ui
