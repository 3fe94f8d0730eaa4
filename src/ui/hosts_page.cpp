/*
 * Shows the target's hosts file as host and address rows, and runs changes to it through a
 * HostsTool made afresh for each use. Every change goes through change(). It reports an exception
 * as a warning, hides the progress bar and refreshes. Refreshing makes readLists read the file
 * again, set the list actions and rebuild the menu of backup copies.
 */
#include "ui/hosts_page.h"

#include <QCursor>
#include <QHeaderView>
#include <QToolButton>

#include "config/tweaks.h"
#include "core/asking.h"
#include "core/session.h"

namespace kv::ui {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

THostsPage::THostsPage(core::Session& session, QWidget* parent)
    : SystemListPage("tabToolsHosts", "lvHosts", {QStringLiteral("Host"), QStringLiteral("Address")},
                     "TarvexKV.Hosts file.txt", session, parent),
      backups_(new QMenu(this)),
      progress_(new QProgressBar(this)) {
  backups_->setObjectName(QStringLiteral("popupHostBackups"));
  progress_->setObjectName(QStringLiteral("pgHosts"));
  progress_->hide();
  body()->addWidget(progress_);
  // The list stays in file order until a header is clicked.
  list().header()->setSectionsClickable(true);
  // Each header click sorts ascending by that column; clicking it again does not reverse the
  // order.
  connect(list().header(), &QHeaderView::sectionClicked, this,
          [this](int column) { list().sortItems(column, Qt::AscendingOrder); });
  // The doubled ampersand shows a literal "&" in the caption rather than marking a shortcut key.
  add_ = addToolAction("aHostsAdd", QStringLiteral("Add Tarvex-K&&V hosts list"));
  connect(add_, &QAction::triggered, this, [this] { change([](const tools::HostsTool& t) { t.AddBlockList(); }); });
  remove_ = addToolAction("aHostsRemove", QStringLiteral("Remove Tarvex-K&&V hosts list"));
  connect(remove_, &QAction::triggered, this,
          [this] { change([](const tools::HostsTool& t) { t.RemoveBlockList(); }); });
  connect(addToolAction("aHostsRemoveSelected", QStringLiteral("Remove selected entries")), &QAction::triggered, this,
          [this] {
            std::vector<std::string> hosts;
            // Column 0 holds the host name, so the tool gets the names of the selected rows. With
            // nothing selected, no change and no refresh run.
            for (const QTreeWidgetItem* row : list().selectedItems()) hosts.push_back(row->text(0).toStdString());
            if (hosts.empty()) return;
            change([&hosts](const tools::HostsTool& t) { t.RemoveHosts(hosts); });
          });
  restore_ = addToolAction("aHostsBackups", QStringLiteral("Restore backup"));
  // The toolbar button opens the menu of copies; from the window's action
  // menu the same menu pops up where the pointer is.
  if (auto* button = qobject_cast<QToolButton*>(toolBar()->widgetForAction(restore_))) {
    button->setMenu(backups_);
    button->setPopupMode(QToolButton::InstantPopup);
  }
  connect(restore_, &QAction::triggered, this, [this] { backups_->popup(QCursor::pos()); });
}

tools::HostsTool THostsPage::tool() const {
  // Tweaks are read on each call, so a changed CreateHostsBackups value takes effect on the next
  // change.
  const config::TTweaks tweaks(*session_.productKey, session_.executable.filename().string());
  tools::HostsTool hosts(*session_.target, {session_.programFolder / "Includes",
                                           tweaks.TweakBool("CreateHostsBackups", true), false});
  // The bar hides on the last step: a count of 5 gives a maximum of 4, and the bar shows for
  // positions 0 to 3 and hides at 4.
  hosts.OnProgress = [this](int position, int count) {
    if (progress_->maximum() != count - 1) progress_->setMaximum(count - 1);
    progress_->setValue(position);
    progress_->setVisible(position < count - 1);
  };
  return hosts;
}

void THostsPage::change(const std::function<void(const tools::HostsTool&)>& action) {
  try {
    action(tool());
  } catch (const std::exception& e) {
    core::asker(session_).tell(e.what(), core::Severity::Warning);
  }
  // The bar is hidden here as well, because an action that throws never reaches its last progress
  // step.
  progress_->hide();
  refresh();
}

void THostsPage::readLists() {
  entries_.clear();
  const tools::HostsTool hosts = tool();
  const bool withList = hosts.HasBlockList();
  add_->setEnabled(withList);
  remove_->setEnabled(withList);
  rebuildBackupMenu(hosts);
  entries_ = hosts.Entries();
}

void THostsPage::rebuildBackupMenu(const tools::HostsTool& hosts) {
  backups_->clear();
  for (const tools::HostsBackupCopy& copy : hosts.Backups()) {
    QAction* item = backups_->addAction(text(copy.caption));
    item->setStatusTip(text(copy.path));
    // The path is copied out of the loop variable so the lambda owns it. The inner lambda can hold
    // it by reference because change calls it before returning.
    const std::string path = copy.path;
    connect(item, &QAction::triggered, this, [this, path] {
      change([&path](const tools::HostsTool& t) { t.Restore(path); });
    });
  }
  // With no copies the Restore action is disabled, so neither the toolbar button nor the action
  // menu offers an empty menu.
  restore_->setEnabled(!backups_->isEmpty());
}

void THostsPage::fillRows() {
  for (const platform::HostEntry& entry : entries_)
    list().addTopLevelItem(new QTreeWidgetItem({text(entry.host), text(entry.address)}));
}

std::vector<std::string> THostsPage::reportLines() {
  std::vector<std::string> lines;
  // Lines read host=address in file order, whatever sort the view shows.
  for (const platform::HostEntry& entry : entries_) lines.push_back(entry.host + "=" + entry.address);
  return lines;
}

}  // namespace kv::ui
