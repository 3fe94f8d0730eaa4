#include "ui/download_folders_page.h"

namespace kv::ui {

TDownloadFoldersPage::TDownloadFoldersPage(core::Session& session, QWidget* parent) : Page("tabDirs", session, parent) {}

}  // namespace kv::ui
