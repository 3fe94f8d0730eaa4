// The process list page: the target was read from its disk and runs
// nothing, which the page says plainly; there is nothing to end or unload
// and no ports page. Its export still writes the list's report section.
#pragma once

#include "ui/system_list_page.h"

namespace kv::ui {

class TProcessListPage : public SystemListPage {
  Q_OBJECT
 public:
  TProcessListPage(core::Session& session, QWidget* parent);

 protected:
  void readLists() override {}
  void fillRows() override {}
  std::vector<std::string> reportLines() override;
};

}  // namespace kv::ui
