/*
 * A page listing the session's download folders, with a check box for sub-folders. Folders arrive
 * through an Add action that asks for a folder, or by dropping local folders on the page. Each
 * host path is converted by downloadFolderOf against the target's drives and refused with an error
 * message when it lies outside them. Removing erases the selected texts from the session's list
 * and deletes their rows. The check box writes through to productKeyValues and the user
 * configuration at once. pageShown rebuilds the widgets from the session each time.
 */
#include "ui/download_folders_page.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <algorithm>

#include "core/download_folder_choice.h"

namespace kv::ui {
namespace {

// The local folders among dropped URLs.
std::vector<std::filesystem::path> droppedFolders(const QMimeData* data) {
  // Null mime data or data without URLs yields nothing; non-local URLs and local paths that are
  // not directories are skipped.
  std::vector<std::filesystem::path> folders;
  if (!data || !data->hasUrls()) return folders;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir())
      folders.emplace_back(url.toLocalFile().toStdString());
  return folders;
}

}  // namespace

TDownloadFoldersPage::TDownloadFoldersPage(core::Session& session, QWidget* parent)
    : Page("tabDirs", session, parent), list_(new QListWidget(this)), subfolders_(new QCheckBox(this)) {
  list_->setObjectName(QStringLiteral("lvDirs"));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  subfolders_->setObjectName(QStringLiteral("cbDirsSubfolders"));
  subfolders_->setText(QStringLiteral("Check sub-directories of the above."));
  // A stretch factor of 1 gives the list all spare height.
  body()->addWidget(list_, 1);
  body()->addWidget(subfolders_);
  // The list itself takes no drops, so they reach the page.
  setAcceptDrops(true);

  connect(addToolAction("aDirsAdd", QStringLiteral("&Add...")), &QAction::triggered, this,
          &TDownloadFoldersPage::add);
  remove_ = addToolAction("aDirsRemove", QStringLiteral("&Remove"));
  connect(remove_, &QAction::triggered, this, &TDownloadFoldersPage::remove);
  connect(list_, &QListWidget::itemSelectionChanged, this, &TDownloadFoldersPage::updateActions);
  connect(subfolders_, &QCheckBox::toggled, this, &TDownloadFoldersPage::subfoldersChanged);
  // Fills the new page from the session straight away.
  pageShown();
}

void TDownloadFoldersPage::pageShown() {
  list_->clear();
  for (const std::string& folder : core::downloadFolders(session_)) list_->addItem(QString::fromStdString(folder));
  // Blocks signals so that setting the box from the session does not run subfoldersChanged and
  // write the configuration back.
  const QSignalBlocker quiet(subfolders_);
  subfolders_->setChecked(core::productKeyValues(session_).checkDownloadSubs);
  updateActions();
}

bool TDownloadFoldersPage::addHostFolder(const std::filesystem::path& folder) {
  // Gives the folder's Windows path on the target, or nothing when the folder is on none of the
  // target's drives.
  const auto windowsPath = core::downloadFolderOf(core::target(session_).drives(), folder);
  if (!windowsPath) {
    core::asker(session_).tell("The folder " + folder.string() +
                                   " is not on the Windows installation being worked on; only its own folders can be "
                                   "download folders.",
                               core::Severity::Error);
    return false;
  }
  // When addDownloadFolder refuses the path, the list widget is left unchanged and no message is
  // shown here.
  if (!core::addDownloadFolder(core::downloadFolders(session_), *windowsPath)) return false;
  list_->addItem(QString::fromStdString(*windowsPath));
  return true;
}

void TDownloadFoldersPage::add() {
  const auto folder = core::asker(session_).askFile(
      core::FileQuestion{"DownloadFolderAdd", "Add a download folder", core::FileChoice::Folder, "",
                         core::target(session_).drives().root('C').value_or(std::filesystem::path())});
  if (folder) addHostFolder(*folder);
}

void TDownloadFoldersPage::remove() {
  for (QListWidgetItem* item : list_->selectedItems()) {
    const std::string folder = item->text().toStdString();
    // std::erase removes every equal string from the session's list, not just the first.
    std::erase(core::downloadFolders(session_), folder);
    // selectedItems() returns its list by value, so deleting the items does not change the list
    // being looped over.
    delete item;
  }
  // The selected rows are gone, so Remove is updated to match.
  updateActions();
}

void TDownloadFoldersPage::subfoldersChanged(bool checked) {
  // The in-memory value changes even if storing fails; the warning only says it was not stored.
  core::productKeyValues(session_).checkDownloadSubs = checked;
  try {
    core::productConfig(session_).WriteBool("", "CheckDownloadSubs", config::ConfigScope::User, checked);
  } catch (const std::exception& e) {
    core::asker(session_).tell(std::string("Could not store the choice: ") + e.what(), core::Severity::Warning);
  }
}

void TDownloadFoldersPage::updateActions() { remove_->setEnabled(!list_->selectedItems().isEmpty()); }

void TDownloadFoldersPage::dragEnterEvent(QDragEnterEvent* event) {
  // A drag is accepted only if it carries at least one local folder; otherwise the page refuses
  // it.
  if (!droppedFolders(event->mimeData()).empty()) event->acceptProposedAction();
}

void TDownloadFoldersPage::dragMoveEvent(QDragMoveEvent* event) {
  // The same test as on entering, repeated as the drag moves over the page.
  if (!droppedFolders(event->mimeData()).empty()) event->acceptProposedAction();
}

void TDownloadFoldersPage::dropEvent(QDropEvent* event) {
  const auto folders = droppedFolders(event->mimeData());
  // Each folder is added or refused on its own, so one outside the target shows an error without
  // stopping the others.
  for (const auto& folder : folders) addHostFolder(folder);
  if (!folders.empty()) event->acceptProposedAction();
}

}  // namespace kv::ui
