#include "ui/product_exclusions_page.h"

namespace kv::ui {

TProductExclusionsPage::TProductExclusionsPage(core::Session& session, QWidget* parent) : Page("tabExcludeProducts", session, parent) {}

}  // namespace kv::ui
