#include "ui/recovery_page.h"

namespace kv::ui {

TRecoveryPage::TRecoveryPage(core::Session& session, QWidget* parent) : Page("tabRecovery", session, parent) {}

}  // namespace kv::ui
