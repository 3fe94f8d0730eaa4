#include "ui/single_exclusions_page.h"

namespace kv::ui {

TSingleExclusionsPage::TSingleExclusionsPage(core::Session& session, QWidget* parent) : Page("tabExcludeSingles", session, parent) {}

}  // namespace kv::ui
