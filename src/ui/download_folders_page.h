// The download-folder page: the folders the download check looks into.
#pragma once

#include "ui/page.h"

namespace kv::ui {

class TDownloadFoldersPage : public Page {
  Q_OBJECT
 public:
  TDownloadFoldersPage(core::Session& session, QWidget* parent);
};

}  // namespace kv::ui
