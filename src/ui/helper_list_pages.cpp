/*
 * Fills the helper-object, ActiveX and Winsock pages. Each page's readLists builds a list from the
 * target's files and the tool databases, then refreshes it. fillRows turns each entry of that list
 * into one row, and reportLines hands the same list to its own ReportLines. The databases are
 * loaded from the program folder's Includes folder at most once per page object, on the first
 * read.
 */
#include "ui/helper_list_pages.h"

#include "core/session.h"
#include "rules/legit_status.h"
#include "tools/list_export.h"

namespace kv::ui {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// An entry the class database does not know gets an empty cell; a known one shows the caption of
// its legit status.
QString knownAs(const rules::TCLSIDItem* known) {
  return known ? text(std::string(rules::legitStatusCaption(known->FLegitStatus))) : QString();
}

std::unique_ptr<tools::ToolDatabases> loadDatabases(const core::Session& s) {
  return std::make_unique<tools::ToolDatabases>(tools::LoadToolDatabases(s.programFolder / "Includes"));
}

}  // namespace

const tools::ToolDatabases& ClassListPage::databases() {
  if (!databases_) databases_ = loadDatabases(session_);
  return *databases_;
}

// A new manager is made on every read, so the rows follow the latest Refresh. The BHOs and the
// DPFs both come from this one manager.
void ClassListPage::readLists() {
  manager_ = std::make_unique<tools::TCLSIDManager>(files(), &databases().classes);
  manager_->Refresh();
}

TBHOsPage::TBHOsPage(core::Session& session, QWidget* parent)
    : ClassListPage("tabToolsBHOs", "lvToolsBHOs",
                    {QStringLiteral("CLSID"), QStringLiteral("Name"), QStringLiteral("Enabled"),
                     QStringLiteral("View"), QStringLiteral("File"), QStringLiteral("File state"),
                     QStringLiteral("Known as")},
                    "TarvexKV.BHO report.txt", session, parent) {}

void TBHOsPage::fillRows() {
  const tools::TBHOList& helpers = manager().BHOs();
  for (std::size_t i = 0; i < helpers.Count(); ++i) {
    const tools::TBHOItem& item = helpers[i];
    // The file is resolved through the target's files, and the same name is looked up for the File
    // state column.
    const std::string& file = item.ItemFile(files());
    list().addTopLevelItem(new QTreeWidgetItem(
        {text(item.CLSID), text(item.Caption()), item.Enabled ? QStringLiteral("yes") : QStringLiteral("no"),
         text(item.ViewMark), text(file), text(std::string(tools::PathStateName(files().fileState(file)))),
         knownAs(item.CLSIDDBInfo)}));
  }
}

// The report comes from the manager's list, not from the rows on screen.
std::vector<std::string> TBHOsPage::reportLines() { return manager().BHOs().ReportLines(files(), false, false); }

TActiveXPage::TActiveXPage(core::Session& session, QWidget* parent)
    : ClassListPage("tabToolsActiveX", "lvToolsActiveX",
                    {QStringLiteral("CLSID"), QStringLiteral("Name"), QStringLiteral("Enabled"),
                     QStringLiteral("Codebase"), QStringLiteral("File"), QStringLiteral("File state"),
                     QStringLiteral("Known as")},
                    "TarvexKV.ActiveX report.txt", session, parent) {}

void TActiveXPage::fillRows() {
  const tools::TDPFList& controls = manager().DPFs();
  for (std::size_t i = 0; i < controls.Count(); ++i) {
    const tools::TDPFItem& item = controls[i];
    const std::string& file = item.ItemFile(files());
    list().addTopLevelItem(new QTreeWidgetItem(
        {text(item.CLSID), text(item.Caption()), item.Enabled ? QStringLiteral("yes") : QStringLiteral("no"),
         text(item.Codebase), text(file), text(std::string(tools::PathStateName(files().fileState(file)))),
         knownAs(item.CLSIDDBInfo)}));
  }
}

std::vector<std::string> TActiveXPage::reportLines() { return manager().DPFs().ReportLines(files(), false, false); }

TWinsockPage::TWinsockPage(core::Session& session, QWidget* parent)
    : SystemListPage("tabToolsWinsock", "lvToolsWinsock",
                     {QStringLiteral("Type"), QStringLiteral("Number"), QStringLiteral("Catalogue"),
                      QStringLiteral("Description"), QStringLiteral("GUID"), QStringLiteral("File"),
                      QStringLiteral("Known as")},
                     "TarvexKV.Winsock report.txt", session, parent) {}

// This page keeps its own databases and passes only the providers part to its list; the list is
// rebuilt on each read.
void TWinsockPage::readLists() {
  if (!databases_) databases_ = loadDatabases(session_);
  list_ = std::make_unique<tools::TLSPList>(files(), &databases_->providers);
  list_->Refresh();
}

void TWinsockPage::fillRows() {
  // fillRows and reportLines dereference list_, so readLists must have run first.
  for (std::size_t i = 0; i < list_->Count(); ++i) {
    const tools::TLSPItem& item = (*list_)[i];
    QString known;
    // Known as holds the database's description, and stays empty when the provider has no database
    // entry.
    if (item.DBInfo) known = text(item.DBInfo->FDescription);
    // The Number column shows IntID plus one, so an IntID of 0 appears as 1. Catalog64 picks the
    // 64-bit or 32-bit caption.
    list().addTopLevelItem(new QTreeWidgetItem(
        {item.DriverType == tools::TDriverType::dtProtocol ? QStringLiteral("Protocol")
                                                            : QStringLiteral("Namespace Provider"),
         QString::number(item.IntID + 1), item.Catalog64 ? QStringLiteral("64-bit") : QStringLiteral("32-bit"),
         text(item.Description), text(item.GUIDString), text(item.ItemFile(files())), known}));
  }
}

std::vector<std::string> TWinsockPage::reportLines() { return list_->ReportLines(files(), false, false); }

}  // namespace kv::ui
