// The file-set page: which rule files the next scan reads, with quick selections.
#pragma once

#include "ui/page.h"

namespace kv::ui {

class TFilesetsPage : public Page {
  Q_OBJECT
 public:
  TFilesetsPage(core::Session& session, QWidget* parent);
};

}  // namespace kv::ui
