// An exclusion page that shows one plain list: cookies, file extensions,
// system internals.
#pragma once

#include "rules/exclusion_files.h"
#include "ui/page.h"

namespace kv::ui {

class TExclusionListPage : public Page {
  Q_OBJECT
 public:
  TExclusionListPage(const char* objectName, rules::ExclusionFile list, core::Session& session, QWidget* parent);

 private:
  rules::ExclusionFile list_;
};

}  // namespace kv::ui
