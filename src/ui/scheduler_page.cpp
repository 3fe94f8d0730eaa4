#include "ui/scheduler_page.h"

namespace kv::ui {

TSchedulerPage::TSchedulerPage(core::Session& session, QWidget* parent) : Page("tabScheduler", session, parent) {}

}  // namespace kv::ui
