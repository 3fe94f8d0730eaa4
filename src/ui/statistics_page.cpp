#include "ui/statistics_page.h"

namespace kv::ui {

TStatisticsPage::TStatisticsPage(core::Session& session, QWidget* parent) : Page("tabStatistics", session, parent) {}

}  // namespace kv::ui
