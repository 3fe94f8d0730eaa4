#include "ui/results_page.h"

#include "ui/actions.h"

namespace kv::ui {

TResultsPage::TResultsPage(core::Session& session, QWidget* parent) : Page("tabResults", session, parent) {
  addToolAction("aCheckAll", QStringLiteral("&Check for problems"));
  addToolAction("aStopCheck", QStringLiteral("&Stop"));
}

}  // namespace kv::ui
