// The pages of the browser helper objects, the downloaded ActiveX controls
// and the Winsock providers: each list as the target has it, with what the
// program's databases know of each entry.
#pragma once

#include <memory>

#include "tools/clsid_lists.h"
#include "tools/tool_databases.h"
#include "tools/winsock_list.h"
#include "ui/system_list_page.h"

namespace kv::ui {

// Both class lists are read at once; each page shows one.
class ClassListPage : public SystemListPage {
  Q_OBJECT
 public:
  using SystemListPage::SystemListPage;

 protected:
  void readLists() override;
  tools::TCLSIDManager& manager() { return *manager_; }
  const tools::ToolDatabases& databases();

 private:
  std::unique_ptr<tools::ToolDatabases> databases_;
  std::unique_ptr<tools::TCLSIDManager> manager_;
};

class TBHOsPage : public ClassListPage {
  Q_OBJECT
 public:
  TBHOsPage(core::Session& session, QWidget* parent);

 protected:
  void fillRows() override;
  std::vector<std::string> reportLines() override;
};

class TActiveXPage : public ClassListPage {
  Q_OBJECT
 public:
  TActiveXPage(core::Session& session, QWidget* parent);

 protected:
  void fillRows() override;
  std::vector<std::string> reportLines() override;
};

class TWinsockPage : public SystemListPage {
  Q_OBJECT
 public:
  TWinsockPage(core::Session& session, QWidget* parent);

 protected:
  void readLists() override;
  void fillRows() override;
  std::vector<std::string> reportLines() override;

 private:
  std::unique_ptr<tools::ToolDatabases> databases_;
  std::unique_ptr<tools::TLSPList> list_;
};

}  // namespace kv::ui
