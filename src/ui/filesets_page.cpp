#include "ui/filesets_page.h"

namespace kv::ui {

TFilesetsPage::TFilesetsPage(core::Session& session, QWidget* parent) : Page("tabFilesets", session, parent) {}

}  // namespace kv::ui
