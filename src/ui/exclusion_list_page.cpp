#include "ui/exclusion_list_page.h"

namespace kv::ui {

TExclusionListPage::TExclusionListPage(const char* objectName, rules::ExclusionFile list, core::Session& session,
                                       QWidget* parent)
    : Page(objectName, session, parent), list_(list) {}

}  // namespace kv::ui
